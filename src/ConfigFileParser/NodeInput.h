#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QIODevice;

constexpr int IO_MaxSideFiles = 128;
constexpr int IO_SlotStep = 500;

// The parameter store of one keyword file and what it pulls in. Slot i of the
// six per-line arrays describes line i, for i below lineCount. The prefix,
// qualifier, name and value of a line the reader parsed point into a second
// copy held in the same allocation as its raw line (the raw text stays whole);
// texts the migration or the device models make are kept in ownedTexts. The
// store owns everything it points to.
struct NodeInput
{
    NodeInput() = default;
    ~NodeInput();
    NodeInput(const NodeInput &) = delete;
    NodeInput &operator=(const NodeInput &) = delete;

    std::string filePath;
    int32_t lineCount = 0;
    int32_t longestLine = 0;
    char **rawLines = nullptr;
    char **prefixGroups = nullptr;
    char **qualifierTexts = nullptr;
    char **parameterNames = nullptr;
    int32_t *instanceIndexes = nullptr;
    char **valueTexts = nullptr;
    int32_t sideFileCount = 0;
    char *sideFileNames[IO_MaxSideFiles] = {};
    NodeInput *sideFileStores[IO_MaxSideFiles] = {};
    NodeInput *routerModelStore = nullptr;
    int32_t slotCapacity = 0;

    // Texts not carved out of a raw line (renamed names, added qualifiers).
    std::vector<std::unique_ptr<char[]>> ownedTexts;
};

// Keeps a copy of text for the life of the store and returns it.
char *IO_StoreText(NodeInput *store, const char *text);

void IO_InitNodeInput(NodeInput *store, bool withRouterModel);
NodeInput *IO_NewNodeInput(bool withRouterModel);
void IO_ClearNodeInputCounts(NodeInput *store);
// Releases the lines and arrays (not the side-file or device-model stores).
void IO_ReleaseNodeInputLines(NodeInput *store);
void IO_GrowNodeInput(NodeInput *store);

// Reads a keyword file with its INCLUDE, side and device-model files into an
// initialised store. False when the file cannot be opened, or when the store
// is being filled already.
bool IO_CacheConfigurationFile(NodeInput *store, const char *path);
// One pass over an open file.
void IO_ReadConfigurationFile(NodeInput *store, QIODevice *file, bool firstPass);
// Reads a side file as raw lines.
void IO_OpenIncludeFile(NodeInput *store, const char *path);
void IO_ReadRouterModelConfig(NodeInput *store, const char *modelName, const char *qualifier);
// Copies a line into slot lineCount and parses it (lineCount unchanged);
// false (reported) on a syntax error.
bool IO_ParseParameterLine(const char *lineText, NodeInput *store);

// Copies source when it has at most size characters (destination holds
// size + 1 bytes); otherwise logs and throws SFileIOException (code 0).
char *IO_SafeStringCopy(char *destination, int size, const char *source);
// The same size check, then at most count characters; always terminated
// (destination holds min(count, size) + 1 bytes).
char *IO_SafeStringCopyN(char *destination, const char *source, int count, int size);

int IO_GetMaxLineLength(const NodeInput *store);
int IO_GetFileMaxLineLength(QIODevice *file);
int IO_GetSideFileMaxLineLength(const char *path);

void IO_TrimLeft(char *text);
void IO_TrimRight(char *text);
bool IO_IsSevenBitText(const char *text);
