#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

// Everything written to standard error (fd 2) while alive, readable at any time.
// A failed test prints what was captured. A sanitizer's report still reaches the real
// standard error: the program stops right after it, before anything captured is printed.
class StderrCapture
{
public:
    StderrCapture()
    {
        m_file.open();
        std::fflush(stderr);
        m_saved = ::dup(2);
        sendSanitizerReportsTo(m_saved);
        ::dup2(m_file.handle(), 2);
    }
    ~StderrCapture()
    {
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        sendSanitizerReportsTo(2);
        ::close(m_saved);
        if (QTest::currentTestFailed())
            std::fprintf(stdout, "--- standard error of the failed test ---\n%s\n", qPrintable(text()));
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    QString text() const
    {
        std::fflush(stderr);
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    QStringList lines() const { return text().split(u'\n', Qt::SkipEmptyParts); }
    // Lines that begin with `prefix`, in order.
    QStringList linesStartingWith(const QString &prefix) const
    {
        QStringList found;
        for (const QString &line : lines())
            if (line.startsWith(prefix))
                found.append(line);
        return found;
    }
    int count(const QString &line) const { return int(lines().count(line)); }
    void clear()
    {
        std::fflush(stderr);
        if (::ftruncate(2, 0) == 0)
            ::lseek(2, 0, SEEK_SET);
    }

private:
    // Every sanitizer runtime loaded (with GCC, AddressSanitizer and UndefinedBehaviorSanitizer
    // are two) writes its reports to `fd`; nothing happens in a build without them.
    static void sendSanitizerReportsTo(int fd)
    {
        dl_iterate_phdr(
            [](dl_phdr_info *info, size_t, void *data) {
                void *object = ::dlopen(info->dlpi_name[0] ? info->dlpi_name : nullptr, RTLD_LAZY | RTLD_NOLOAD);
                if (!object)
                    return 0;
                using SetReportFd = void (*)(void *);
                if (auto set = reinterpret_cast<SetReportFd>(::dlsym(object, "__sanitizer_set_report_fd")))
                    set(reinterpret_cast<void *>(static_cast<intptr_t>(*static_cast<int *>(data))));
                ::dlclose(object);
                return 0;
            },
            &fd);
    }

    QTemporaryFile m_file;
    int m_saved = -1;
};
