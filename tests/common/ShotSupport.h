// Helpers of the review-picture programs: the run (offscreen application, output and program folders) and
// saving a PNG.
#pragma once

#include "AppContext.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

// A step the pictures cannot do without: stops the run with its name when it fails.
inline void Require(bool ok, const char* what = "setup step") {
    if (!ok) {
        std::fprintf(stderr, "failed: %s\n", what);
        std::exit(1);
    }
}

// One run of a picture program: offscreen, its QApplication, the output folder named by the first
// argument (default /tmp/shots, created if missing) and a throwaway program folder installed as the
// run's context while the run lives. Declared first in main, it outlives the forms.
class ShotRun {
public:
    ShotRun(int& argc, char** argv)
        : offscreen_(qputenv("QT_QPA_PLATFORM", "offscreen")), app_(argc, argv),
          folder(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots")) {
        QDir().mkpath(folder);
        ctx.setProgramFolder(dir_.path());
        ctx.stationFolder = dir_.path();
        Require(ctx.createFolders(), "program folders");
        AppContext::setInstance(&ctx);
    }
    ~ShotRun() { AppContext::setInstance(nullptr); }
    ShotRun(const ShotRun&) = delete;
    ShotRun& operator=(const ShotRun&) = delete;

private:
    bool offscreen_; // set before the application starts
    QApplication app_;
    QTemporaryDir dir_;

public:
    const QString folder;
    AppContext ctx;
};

// Shows `w` and lets it settle: the first event pass lays the window out, the second paints it.
inline void ShowSettled(QWidget* w) {
    w->show();
    QApplication::processEvents();
    QApplication::processEvents();
}

// Saves the picture of `w` as folder/name and prints where it went, its size and whether it worked.
inline bool SaveShot(QWidget* w, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name);
    const bool ok = w->grab().save(path);
    std::printf("%s %s %dx%d\n", ok ? "saved" : "FAILED", qPrintable(path), w->width(), w->height());
    return ok;
}
