// The demo site: plays the web site for Velora on 127.0.0.1.
//
//   velora-demosite [--port N] [--update none|files|installer] [--version V]
//                   [--files N --file-size BYTES] [--file-delay MS] [--signing-key FILE]
//                   [--print-public-key] [--request-log FILE] [--live-source ADDRESS]
//
// --port 0 picks a free port. The chosen port is printed as "port N" once the site listens.
// Update replies are signed with the demo deployment's key, the PEM file beside these sources,
// or with the one --signing-key names; --print-public-key prints its public half in the form
// deploy/demo/update_public_key.txt holds.
// --file-delay holds back every update file's answer, so that the download can be watched.
// --request-log appends one line per answered request, "METHOD target status", so that
// scenarios can see what the program asked for.
// --live-source adds two live rooms, 2001 (HLS) and 2002 (HTTP-FLV), whose web players and
// streams come from that address (the watching benchmark serves them).

#include "demo_site.h"
#include "signer.h"
#include "site_pages.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    int port = 8765;
    UpdateOffer::Road road = UpdateOffer::Road::None;
    std::string version = "1.0100";
    int files = 0;
    std::size_t fileSize = 0;
    int fileDelayMs = 0;
    std::string signingKey = VELORA_DEMO_SIGNING_KEY;
    bool printPublicKey = false;
    std::string requestLog;
    std::string liveSource;
};

[[noreturn]] void Usage(const char* problem) {
    std::fprintf(stderr,
                 "velora-demosite: %s\n"
                 "usage: velora-demosite [--port N] [--update none|files|installer] "
                 "[--version V] [--files N --file-size BYTES] [--file-delay MS] "
                 "[--signing-key FILE] "
                 "[--print-public-key] [--request-log FILE] [--live-source ADDRESS]\n",
                 problem);
    std::exit(2);
}

long Number(const char* text, long least, long most) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < least || value > most)
        Usage("a number is out of range");
    return value;
}

UpdateOffer::Road RoadNamed(const std::string& name) {
    if (name == "none")
        return UpdateOffer::Road::None;
    if (name == "files")
        return UpdateOffer::Road::Files;
    if (name == "installer")
        return UpdateOffer::Road::Installer;
    Usage("--update takes none, files or installer");
}

Options Parse(int argc, char* argv[]) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--print-public-key") {
            options.printPublicKey = true;
        } else if (!hasValue) {
            Usage("an option is unknown or lacks its value");
        } else if (option == "--signing-key") {
            options.signingKey = argv[++i];
        } else if (option == "--request-log") {
            options.requestLog = argv[++i];
        } else if (option == "--live-source") {
            options.liveSource = argv[++i];
        } else if (option == "--port") {
            options.port = static_cast<int>(Number(argv[++i], 0, 65535));
        } else if (option == "--update") {
            options.road = RoadNamed(argv[++i]);
        } else if (option == "--version") {
            options.version = argv[++i];
        } else if (option == "--files") {
            options.files = static_cast<int>(Number(argv[++i], 1, 999));
        } else if (option == "--file-delay") {
            options.fileDelayMs = static_cast<int>(Number(argv[++i], 0, 60'000));
        } else if (option == "--file-size") {
            options.fileSize = static_cast<std::size_t>(Number(argv[++i], 0, 1L << 30));
        } else {
            Usage("an option is unknown");
        }
    }
    return options;
}

// One fprintf per line: stdio locks the stream, so lines from worker threads do not mix.
void LogRequestsTo(httplib::Server& server, const std::string& path) {
    std::FILE* log = std::fopen(path.c_str(), "a");
    if (log == nullptr) {
        std::fprintf(stderr, "velora-demosite: cannot open %s\n", path.c_str());
        std::exit(1);
    }
    server.set_logger([log](const httplib::Request& request, const httplib::Response& response) {
        std::fprintf(log, "%s %s %d\n", request.method.c_str(), request.target.c_str(),
                     response.status);
        std::fflush(log);
    });
}

} // namespace

int main(int argc, char* argv[]) {
    const Options options = Parse(argc, argv);
    const Signer signer = Signer::FromFile(options.signingKey);
    if (options.printPublicKey) {
        std::printf("%s\n", signer.PublicKeyBase64().c_str());
        return 0;
    }
    DemoSite site(UpdateOffer(options.road, options.version, options.files, options.fileSize),
                  signer, options.fileDelayMs);
    SitePages pages(VELORA_DEMO_VIDEO_FILE);
    if (!options.liveSource.empty()) {
        pages.OfferLiveRooms(options.liveSource);
        site.OfferLiveRooms();
    }
    pages.AddTo(site.Server());
    if (!options.requestLog.empty())
        LogRequestsTo(site.Server(), options.requestLog);
    const int port = site.Bind(options.port);
    if (port < 0) {
        std::fprintf(stderr, "velora-demosite: cannot listen on 127.0.0.1:%d\n", options.port);
        return 1;
    }
    std::printf("port %d\n", port);
    std::fflush(stdout);
    site.Run();
    return 0;
}
