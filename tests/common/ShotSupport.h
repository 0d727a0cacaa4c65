// Helpers of the review-picture programs: the output folder, a throwaway program folder, and saving a PNG.
#pragma once

#include "AppContext.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <cstdio>

// The folder named by the first argument (default /tmp/shots), created if missing.
inline QString ShotFolder(int argc, char** argv)
{
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/shots");
    QDir().mkpath(folder);
    return folder;
}

// A program folder in a temporary directory, installed as the run's context while this lives.
struct ShotContext {
    ShotContext()
    {
        ctx.setProgramFolder(dir.path());
        ctx.stationFolder = dir.path();
        ctx.createFolders();
        AppContext::setInstance(&ctx);
    }
    ~ShotContext() { AppContext::setInstance(nullptr); }
    ShotContext(const ShotContext&) = delete;
    ShotContext& operator=(const ShotContext&) = delete;

    QTemporaryDir dir;
    AppContext ctx;
};

// Shows `w` and lets it settle: the first event pass lays the window out, the second paints it.
inline void ShowSettled(QWidget* w)
{
    w->show();
    QApplication::processEvents();
    QApplication::processEvents();
}

// Saves the picture of `w` as folder/name and prints where it went, its size and whether it worked.
inline bool SaveShot(QWidget* w, const QString& folder, const QString& name)
{
    const QString path = QDir(folder).filePath(name);
    const bool ok = w->grab().save(path);
    std::printf("%s %s %dx%d\n", ok ? "saved" : "FAILED", qPrintable(path), w->width(), w->height());
    return ok;
}
