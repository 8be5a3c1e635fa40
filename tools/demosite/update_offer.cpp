#include "update_offer.h"

#include "signer.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <utility>

namespace {

const char kReadme[] = "星幕秀场 演示更新\r\n"
                       "这个文件由演示站点的更新送到安装目录。\r\n";
const char kNews[] =
    "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>更新说明</title>"
    "</head>\n<body><h1>星幕秀场</h1><p>演示站点送来的新版本。</p></body></html>\n";
// Started by the program in its own folder; a real installer would replace the program.
const char kInstaller[] =
    "#!/bin/sh\n"
    "# Demo installer: records that it ran, in the folder it was started from.\n"
    "date > installer-ran.txt\n";

// Bytes that do not compress, the same on every run.
std::string NoiseOf(std::size_t size, std::uint32_t seed) {
    // Each byte is the low eight bits of a xorshift state. Zero would map to itself for ever, so
    // the added 1 keeps seed 0 usable: it starts at state 1, which becomes 270369 and yields 0x21.
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<char>(state & 0xff);
    }
    return bytes;
}

// A reply is good for an hour: a copy replayed later is refused.
std::string ExpiryFromNow() {
    const std::time_t expires = std::time(nullptr) + 3600;
    std::tm utc{};
    gmtime_r(&expires, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The leading space lets calls be chained straight after a tag name. The value goes in unchanged,
// without XML escaping.
std::string Attribute(const char* name, const std::string& value) {
    return std::string(" ") + name + "=\"" + value + "\"";
}

} // namespace

UpdateOffer::UpdateOffer(Road road, std::string version, int generatedFiles,
                         std::size_t generatedSize)
    : m_road(road)
    , m_version(std::move(version)) {
    switch (m_road) {
    case Road::None:
        break;
    case Road::Files:
        if (generatedFiles > 0) {
            AddGeneratedFiles(generatedFiles, generatedSize);
        } else {
            AddFile("readme.txt", "Velora/Readme.txt", 1, kReadme);
            AddFile("news.htm", "Velora/Html/news.htm", 1, kNews);
        }
        break;
    case Road::Installer:
        AddFile("setup.sh", "Velora/setup.sh", 0, kInstaller);
        break;
    }
}

void UpdateOffer::AddFile(std::string name, std::string despath, int type, std::string content) {
    // The hash has to be taken first, because content is moved from in the next statement.
    std::string sha256 = Signer::Sha256Hex(content);
    m_files.push_back(
        {std::move(name), std::move(despath), type, std::move(content), std::move(sha256)});
}

void UpdateOffer::AddGeneratedFiles(int count, std::size_t size) {
    for (int i = 1; i <= count; ++i) {
        char name[32];
        // Two digits are a minimum: 7 gives file-07.bin, 100 gives file-100.bin. The number also
        // seeds the noise, so files differ from each other but repeat between runs.
        std::snprintf(name, sizeof name, "file-%02d.bin", i);
        AddFile(name, std::string("Velora/data/") + name, 1,
                NoiseOf(size, static_cast<std::uint32_t>(i)));
    }
}

std::string UpdateOffer::Document(const std::string& host, const std::string& clientVersion) const {
    // With nothing new the site names the version the program already has.
    const std::string version = m_road == Road::None ? clientVersion : m_version;
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update>\n"
                           "  <description>星幕秀场演示更新</description>\n"
                           "  <version>" +
                           version +
                           "</version>\n"
                           "  <updatetype>1</updatetype>\n"
                           "  <dealtype>1</dealtype>\n"
                           "  <expires>" +
                           ExpiryFromNow() +
                           "</expires>\n"
                           "  <filepath>\n";
    for (const File& file : m_files) {
        document +=
            "    <file" + Attribute("srcpath", "http://" + host + "/update/files/" + file.name) +
            Attribute("despath", file.despath) + Attribute("version", m_version) +
            Attribute("type", std::to_string(file.type)) + Attribute("sha256", file.sha256) +
            Attribute("size", std::to_string(file.content.size())) + "/>\n";
    }
    return document + "  </filepath>\n</update>\n";
}

// Names match exactly, including case. The pointer refers into m_files, so it must not outlive
// this offer; null means no such file.
const UpdateOffer::File* UpdateOffer::Find(const std::string& name) const {
    for (const File& file : m_files) {
        if (file.name == name)
            return &file;
    }
    return nullptr;
}
