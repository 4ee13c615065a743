// Ties each command name to its handler and its kind, kDatabase or kTask.
constexpr CommandEntry kCommands[] = {
    {"load_state", kDatabase, load_state},
    {"fetch_feed", kTask, fetch_feed},
    {"host_only", kTask, host_only},
};
