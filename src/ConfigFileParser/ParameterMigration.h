#pragma once

#include "ConfigFileParser/NodeInput.h"

#include <QString>

#include <string>
#include <unordered_map>
#include <vector>

// The commands of the installation's "parameter-changes.txt": the raw lines,
// and each line split both ways the migration reads it.
struct ParameterChanges
{
    NodeInput store;
    // Split at "{,} \n\t" (main file) and at blank, line feed, tab (device models).
    std::vector<std::vector<std::string>> tokens;
    std::vector<std::vector<std::string>> plainTokens;
    // The first command line whose name argument is the key.
    std::unordered_map<std::string, int> firstByName;
    std::unordered_map<std::string, std::vector<int>> plainByName;
};

// KELIO_HOME + "/documentation/parameter-changes.txt".
QString IO_ParameterChangesPath();
// Null when the file does not exist.
std::unique_ptr<ParameterChanges> IO_LoadParameterChanges();
// Indexes the raw lines of a command store (taken over).
std::unique_ptr<ParameterChanges> IO_MakeParameterChanges(std::unique_ptr<ParameterChanges> changes);

// The per-line step over the line in slot lineCount (already parsed).
void IO_MigrateParameterLine(NodeInput *store, const ParameterChanges *commands, bool &handled,
                             bool &drop);
// Migrates the raw lines of a cached device-model file.
void IO_ApplyParameterChanges(NodeInput *sideStore, const ParameterChanges *commands, double version);
bool IO_FindExactLine(const char *qualifier, const char *name, const char *value,
                      const NodeInput *store, int *indexOut);
// The value of slot 0 read as a number; 0 when not positive.
double IO_StoreVersion(const NodeInput *store);
