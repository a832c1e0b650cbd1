#include "core/triggers/trigger_engine_consumer.h"

#include <algorithm>

#include "core/triggers/trigger_engine.h"

namespace korvex::core {

void TriggerEngineConsumerLink::init() { trigger_engine_init(); }
void TriggerEngineConsumerLink::free() { trigger_engine_free(); }
void TriggerEngineConsumerLink::reset_fired() { trigger_reset_fired(); }
void TriggerEngineConsumerLink::evaluate_all() { trigger_evaluate_all(); }
void TriggerEngineConsumerLink::mark_fired(int index, SdrvTimestamp time) { trigger_mark_fired(index, time); }
void TriggerEngineConsumerLink::set_block_mode(int on) { trigger_set_block_mode(on); }
void TriggerEngineConsumerLink::set_block_scan(int scan) { trigger_set_block_scan(scan); }
void TriggerEngineConsumerLink::set_availability_mask(int on) { trigger_set_availability_mask(on); }

int TriggerEngineConsumerLink::take_block_fired(AcqBlockFiring* out, int capacity) {
    const std::vector<TriggerBlockFired> fired = trigger_take_block_fired();
    const int n = std::min<int>(static_cast<int>(fired.size()), std::max(capacity, 0));
    for (int i = 0; i < n; ++i) out[i] = {fired[i].trigger, fired[i].scan};
    return n;
}

}  // namespace korvex::core
