// Measures the update download and the address classification of Velora.
//
//   velora-update-bench download <host:port>   downloads the update the site offers, as the
//                                               download dialog does, into a scratch folder
//   velora-update-bench classify <calls>        classifies a mix of addresses
//
// Prints one line of key=value figures.

#include "core/app_paths.h"
#include "core/log.h"
#include "core/url_rules.h"
#include "core/xml_document.h"
#include "net/http_exchange.h"
#include "net/url_parts.h"
#include "update/update_check.h"
#include "update/update_dialog.h"
#include "update/update_folder.h"
#include "update/update_notice.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cstdio>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

// Notes when the dialog hears of the first file being fetched: the downloads have begun.
class DownloadStart final : public QObject {
public:
    // The validity test lets only the first fetching notice start the clock, so later ones don't
    // reset it. The base filter then passes the event on to the dialog.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == UpdateNotice::kFetching && !m_clock.isValid())
            m_clock.start();
        return QObject::eventFilter(watched, event);
    }
    double SecondsSince() const { return m_clock.nsecsElapsed() / 1e9; }

private:
    QElapsedTimer m_clock;
};

// The system keeps this figure as a high-water mark that never falls, in kilobytes on Linux. Two
// readings differ only by what pushed the peak higher, not by the memory in use.
long PeakResidentKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Download(const QString& host) {
    // Declared first and so destroyed last: the folder must outlive the log and the guard that
    // reads the log file.
    QTemporaryDir scratch;
    const QString program = scratch.filePath(u"install/Velora"_s);
    QDir().mkpath(program);
    AppPaths::SetProgramFolder(program);
    // What went wrong, if anything, is told on the standard error.
    Log log(scratch.filePath(u"Log.txt"_s));
    Log::Install(&log);
    // Runs on every return from here on, the early one included, before the log and the scratch
    // folder go.
    const auto tellLog = qScopeGuard([&] {
        QFile file(log.FilePath());
        if (file.open(QIODevice::ReadOnly))
            std::fputs(file.readAll().constData(), stderr);
    });

    ExchangeRequest request;
    request.host = host;
    request.objectPath = u"api/veloraupdate/update.php?v=0.0000"_s;
    const ExchangeReply reply = RunExchange(request);
    if (!reply.ok)
        return 1;
    UpdateState state;
    UpdateCheck(state, {}).ParseUpdateReply(ReplyText(reply.body));

    // The exchange above is already in this peak, so a higher final figure comes from what
    // follows.
    const long before = PeakResidentKb();
    QElapsedTimer timer;
    timer.start();
    UpdateDialog dialog(updateList);
    DownloadStart downloadStart;
    // In place before exec(), so the first fetching notice isn't missed.
    dialog.installEventFilter(&downloadStart);
    const int result = dialog.exec();
    // Both clocks are read before the files are measured, which keeps that disk work out of the
    // times.
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double downloadSeconds = downloadStart.SecondsSince();

    qint64 bytes = 0;
    // A missing file counts as 0 bytes: an incomplete download shows as a smaller total, not as an
    // error.
    for (const auto& entry : updateList)
        bytes += QFileInfo(LocalUpdateFile(*entry)).size();
    std::printf("result=%d files=%zu bytes=%lld seconds=%.3f download_seconds=%.3f "
                "peak_rss_before_kb=%ld peak_rss_kb=%ld\n",
                result, updateList.size(), static_cast<long long>(bytes), seconds, downloadSeconds,
                before, PeakResidentKb());
    return result == 1 ? 0 : 1;
}

int Classify(long calls) {
    UrlRules& rules = TheUrlRules();
    // The first four addresses below begin with one of these two sites; the others lie outside
    // both.
    rules.homepage = u"http://localhost:8765"_s;
    rules.sechomepage = u"http://127.0.0.1:8765/"_s;
    const QString addresses[] = {
        u"http://localhost:8765/"_s,
        u"http://127.0.0.1:8765/1001?from=hall"_s,
        u"http://127.0.0.1:8765/f/1002"_s,
        u"http://127.0.0.1:8765/rank/"_s,
        u"https://www.example.com/news/2024/index.html?ref=velora#top"_s,
        u"javascript:void(0)"_s,
        u"tencent://message/?uin=10001"_s,
        u"about:blank"_s,
    };
    // Eight addresses taken in turn: with 10 calls, the first two are classified twice and the
    // others once.
    constexpr long kMix = sizeof addresses / sizeof addresses[0];
    // Summed and printed so that the compiler can't drop the calls as unused.
    long sum = 0;
    QElapsedTimer timer;
    timer.start();
    // Building the UrlParts is part of each timed call. As an example, 2 s over 4,000,000 calls
    // prints 500 ns.
    for (long i = 0; i < calls; ++i)
        sum += UrlParts(addresses[i % kMix]).ClassifyUrl();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("calls=%ld seconds=%.4f ns_per_call=%.0f checksum=%ld\n", calls, seconds,
                seconds * 1e9 / static_cast<double>(calls), sum);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // Qt has taken its own options out of this list, so the count of 3 is program, command and
    // value.
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments.at(1) == u"download")
        return Download(arguments.at(2));
    if (arguments.size() == 3 && arguments.at(1) == u"classify")
        return Classify(arguments.at(2).toLong());
    std::fprintf(stderr, "usage: velora-update-bench download HOST:PORT | classify CALLS\n");
    return 2;
}
