// Table-driven command-line parser and the usage text.
#pragma once

#include <cstddef>

// How a switch is read: kind 0 nothing, 1 text, 2 whole number, 3 double, 4 flag.
enum CmdKind : int { CMD_NONE = 0, CMD_TEXT = 1, CMD_INT = 2, CMD_DOUBLE = 3, CMD_FLAG = 4 };

// One switch of the option table; a row with an empty name closes the table.
struct CmdOption {
    const char* name;  // the switch without its leading dash
    void* target;      // char[capacity], int or double, by kind
    int kind;
    size_t capacity;  // bytes of a text target, terminator included
};

// Reads argv[1..argc-1] into the targets; 0 when all were read, 1 after an
// error (its message written to the error stream).
int parseOptions(int argc, char** argv, const CmdOption* table);

// Writes the usage text to the error stream.
void printUsage(const char* programName);
