// The run-time library's variables: their single instance.
#include "platform/runtime/run_time.h"

RunTimeState RunTime{};
