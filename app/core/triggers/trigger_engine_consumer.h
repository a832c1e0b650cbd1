#pragma once
// The trigger engine behind the packet consumer's trigger interface. The
// event of a replayed trigger (record_event) belongs to the trigger actions,
// which derive from this link and add it.
#include "core/consumer/packet_consumer.h"

namespace korvex::core {

class TriggerEngineConsumerLink : public AcqTriggers {
public:
    void init() override;
    void free() override;
    void reset_fired() override;
    void evaluate_all() override;
    void mark_fired(int index, SdrvTimestamp time) override;
    void set_block_mode(int on) override;
    void set_block_scan(int scan) override;
    void set_availability_mask(int on) override;
    int take_block_fired(AcqBlockFiring* out, int capacity) override;
};

}  // namespace korvex::core
