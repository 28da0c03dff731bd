// The run-time library's variables: their single instance.
#include "platform/run_time.h"

RunTimeState RunTime{};
