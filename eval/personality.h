// The personality file loader.
#pragma once

// Replaces all parameters from a personality file and rebuilds the tables;
// reports on standard output. "" and "<empty>" (any case) do nothing.
// True when the parameters were replaced.
bool loadPersonality(const char* path);

// True when the file system reports an object at path.
bool fileExists(const char* path);
