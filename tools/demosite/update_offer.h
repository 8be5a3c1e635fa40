#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What the demo site offers to the program's update check: nothing new by default, or a
// newer version reached by the file road or by the installer road, with real files.
class UpdateOffer final {
public:
    enum class Road { None, Files, Installer };

    struct File {
        std::string name; // below /update/files/ on the site
        std::string despath;
        int type = 1;
        std::string content;
        std::string sha256;
    };

    // generatedFiles > 0 replaces the file road's own files by that many files of
    // generatedSize bytes each.
    UpdateOffer(Road road, std::string version, int generatedFiles, std::size_t generatedSize);

    // The update document for a program that reports clientVersion and reached the site at
    // host.
    std::string Document(const std::string& host, const std::string& clientVersion) const;
    const File* Find(const std::string& name) const;

private:
    void AddFile(std::string name, std::string despath, int type, std::string content);
    void AddGeneratedFiles(int count, std::size_t size);

    Road m_road;
    std::string m_version;
    std::vector<File> m_files;
};
