// The Temporal test module with a reveal program that does not compile: the
// frame must be drawn without reveal (the source wherever the reveal step
// would read the field), the input stabiliser must still run, and the
// compile must not be tried again before GL is released.
#define TEMPORAL_HISTORY 1
#define TEMPORAL_ID "ZQ7R"
#define TEMPORAL_NAME "Veyra Reveal Broken"
#define TEMPORAL_SETUP SetRevealText("#version 410 core\nvoid main() { x; }\n");
#include "Temporal.cpp"
