/*
 * Provides the single process-wide quit flag, which starts out false.
 */
#include "framework/boot/common_define.h"

namespace framework {

bool CommonDefine::IsApplicationQuit = false;

}  // namespace framework
