// The Temporal test module with a single history frame.
#define TEMPORAL_HISTORY 1
#define TEMPORAL_ID "ZQ7O"
#define TEMPORAL_NAME "Veyra Temporal One"
#include "Temporal.cpp"
