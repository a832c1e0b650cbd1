#include "core/acquisition/runtime_api.h"

namespace korvex::core {

QuellixApi g_quellix_api;

void runtime_free(void* block) {
    if (block && g_quellix_api.xfree_intern) g_quellix_api.xfree_intern(&block);
}

}  // namespace korvex::core
