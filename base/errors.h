#pragma once
// The error kinds the program throws. Every one is a std::runtime_error, so the
// entry function's single handler catches them all.
#include <stdexcept>
#include <string>

// A data file that cannot be opened or read; the text names the file.
struct file_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A malformed event script ("Event parsing error: %s").
struct event_parsing_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A script thread that cannot go on.
struct script_err : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A lost or refused network session.
struct connection_error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Play must end at once (a peer left, the session broke).
struct irregular_termination_required : std::runtime_error {
    using std::runtime_error::runtime_error;
};
