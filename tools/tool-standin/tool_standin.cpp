// Stands in for the programs the GUI starts detached (the external text
// editor, the Vek database tool): it records how it was started and exits.
//
// The record goes to the file named by KELIO_TOOL_RECORD (nothing is written
// without it): the first line "cwd <folder>", then one "arg <text>" line per
// argument. It is written beside the target and renamed into place, so a
// reader never sees half a record.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

int main(int argc, char **argv)
{
    const char *target = std::getenv("KELIO_TOOL_RECORD");
    if (!target || !*target)
        return 0;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    const std::string partial = std::string(target) + ".partial";
    {
        std::ofstream out(partial, std::ios::trunc);
        if (!out)
            return 1;
        out << "cwd " << (error ? std::string() : folder.string()) << '\n';
        for (int i = 1; i < argc; ++i)
            out << "arg " << argv[i] << '\n';
        if (!out.flush())
            return 1;
    }
    std::filesystem::rename(partial, target, error);
    return error ? 1 : 0;
}
