// Compound-file input and output over libgsf, kept behind plain Qt types.
#include "OleStorage.h"

#include <QFile>

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-stdio.h>
#include <gsf/gsf-utils.h>

#include <cstdio>
#include <functional>

namespace xls {

const OleEntry* OleFile::find(const QString& path) const {
    for (const auto& e : entries)
        if (e.path.compare(path, Qt::CaseInsensitive) == 0) return &e;
    return nullptr;
}

OleEntry* OleFile::find(const QString& path) {
    return const_cast<OleEntry*>(static_cast<const OleFile*>(this)->find(path));
}

namespace {

QString takeError(GError* err, const QString& fallback) {
    QString msg = fallback;
    if (err) {
        msg += QStringLiteral(" (") + QString::fromUtf8(err->message) + QLatin1Char(')');
        g_error_free(err);
    }
    return msg;
}

bool walk(GsfInfile* dir, const QString& prefix, OleFile& out, int depth, QString* error) {
    if (depth > 32) {
        if (error) *error = QStringLiteral("Structura fisierului este prea adanca");
        return false;
    }
    const int n = gsf_infile_num_children(dir);
    for (int i = 0; i < n; ++i) {
        GsfInput* child = gsf_infile_child_by_index(dir, i);
        if (!child) continue;
        OleEntry e;
        const char* nm = gsf_infile_name_by_index(dir, i);
        e.path = prefix + QString::fromUtf8(nm ? nm : "");
        const bool storage = GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0;
        bool ok = true;
        if (storage) {
            e.isStorage = true;
            guint8 clsid[16];
            if (GSF_IS_INFILE_MSOLE(child) && gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(child), clsid))
                e.classId = QByteArray(reinterpret_cast<const char*>(clsid), 16);
            out.entries.push_back(e);
            ok = walk(GSF_INFILE(child), e.path + QLatin1Char('/'), out, depth + 1, error);
        } else {
            const gsf_off_t size = gsf_input_size(child);
            if (size < 0 || size > (gsf_off_t(1) << 30)) {
                ok = false;
                if (error) *error = QStringLiteral("Flux de date prea mare in fisier");
            } else {
                e.data.resize(qsizetype(size));
                if (size > 0 && !gsf_input_read(child, size, reinterpret_cast<guint8*>(e.data.data()))) {
                    ok = false;
                    if (error) *error = QStringLiteral("Fisierul este deteriorat (flux necitibil)");
                }
                out.entries.push_back(std::move(e));
            }
        }
        g_object_unref(child);
        if (!ok) return false;
    }
    return true;
}

bool readFrom(GsfInput* input, OleFile& out, QString* error) {
    GError* err = nullptr;
    GsfInfile* ole = gsf_infile_msole_new(input, &err);
    if (!ole) {
        if (error) *error = takeError(err, QStringLiteral("Fisierul nu este un registru Excel 97"));
        return false;
    }
    out = OleFile{};
    guint8 clsid[16];
    if (gsf_infile_msole_get_class_id(GSF_INFILE_MSOLE(ole), clsid))
        out.rootClassId = QByteArray(reinterpret_cast<const char*>(clsid), 16);
    const bool ok = walk(GSF_INFILE(ole), QString(), out, 0, error);
    g_object_unref(ole);
    return ok;
}

} // namespace

bool readOleFile(const QString& path, OleFile& out, QString* error) {
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(QFile::encodeName(path).constData(), &err);
    if (!input) {
        if (error) *error = takeError(err, QStringLiteral("Nu pot citi fisierul ") + path);
        return false;
    }
    const bool ok = readFrom(input, out, error);
    g_object_unref(input);
    return ok;
}

bool readOleBytes(const QByteArray& bytes, OleFile& out, QString* error) {
    GsfInput* input =
        gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()), bytes.size(), FALSE);
    if (!input) {
        if (error) *error = QStringLiteral("Fisierul este gol");
        return false;
    }
    const bool ok = readFrom(input, out, error);
    g_object_unref(input);
    return ok;
}

namespace {

class GsfSink final : public StreamSink {
public:
    explicit GsfSink(GsfOutput* out) : out_(out) {}
    bool write(const char* data, qint64 len) override {
        return len <= 0 || gsf_output_write(out_, size_t(len), reinterpret_cast<const guint8*>(data));
    }
    bool patch(qint64 at, const char* data, qint64 len) override {
        return gsf_output_seek(out_, at, G_SEEK_SET) && write(data, len) &&
               gsf_output_seek(out_, 0, G_SEEK_END);
    }

private:
    GsfOutput* out_;
};

} // namespace

bool writeOleFile(const QString& path, const OleFile& file, QString* error, const QString& producedPath,
                  const StreamProducer& produce) {
    // Exclusive create: an existing file, even one appearing meanwhile, is never replaced.
    // libgsf composes straight into the file, so the whole image never sits in memory twice.
#ifdef Q_OS_WIN
    FILE* fp = _wfopen(reinterpret_cast<const wchar_t*>(path.utf16()), L"wbx");
#else
    FILE* fp = std::fopen(QFile::encodeName(path).constData(), "wbx");
#endif
    if (!fp) {
        if (error) {
            *error = QFile::exists(path) ? QStringLiteral("Fisierul ") + path + QStringLiteral(" exista deja")
                                         : QStringLiteral("Nu pot crea fisierul ") + path;
        }
        return false;
    }
    GsfOutput* sink = gsf_output_stdio_new_FILE(QFile::encodeName(path).constData(), fp, TRUE);
    GsfOutfile* ole = sink ? gsf_outfile_msole_new(sink) : nullptr;
    bool ok = ole != nullptr;
    if (ok && file.rootClassId.size() == 16)
        gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(ole),
                                       reinterpret_cast<const guint8*>(file.rootClassId.constData()));
    // Storages stay open until their last child is written; entries come parents first.
    std::vector<std::pair<QString, GsfOutfile*>> open{{QString(), ole}};
    auto parentFor = [&](const QString& p) -> GsfOutfile* {
        const int slash = int(p.lastIndexOf(QLatin1Char('/')));
        const QString parent = slash < 0 ? QString() : p.left(slash);
        while (open.size() > 1 && open.back().first != parent) {
            gsf_output_close(GSF_OUTPUT(open.back().second));
            g_object_unref(open.back().second);
            open.pop_back();
        }
        return open.back().first == parent ? open.back().second : nullptr;
    };
    for (const auto& e : file.entries) {
        if (!ok) break;
        GsfOutfile* parent = parentFor(e.path);
        if (!parent) {
            ok = false;
            break;
        }
        const QByteArray name = e.path.mid(e.path.lastIndexOf(QLatin1Char('/')) + 1).toUtf8();
        GsfOutput* child = gsf_outfile_new_child(parent, name.constData(), e.isStorage);
        if (!child) {
            ok = false;
            break;
        }
        if (e.isStorage) {
            if (e.classId.size() == 16)
                gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(child),
                                               reinterpret_cast<const guint8*>(e.classId.constData()));
            open.emplace_back(e.path, GSF_OUTFILE(child));
        } else {
            if (produce && e.path.compare(producedPath, Qt::CaseInsensitive) == 0) {
                GsfSink sink(child);
                ok = produce(sink);
            } else if (!e.data.isEmpty()) {
                ok = gsf_output_write(child, e.data.size(),
                                      reinterpret_cast<const guint8*>(e.data.constData()));
            }
            if (!gsf_output_close(child)) ok = false;
            g_object_unref(child);
        }
    }
    while (open.size() > 1) {
        gsf_output_close(GSF_OUTPUT(open.back().second));
        g_object_unref(open.back().second);
        open.pop_back();
    }
    if (ole) {
        if (!gsf_output_close(GSF_OUTPUT(ole))) ok = false;
        g_object_unref(ole);
    }
    if (sink) {
        if (!gsf_output_is_closed(sink) && !gsf_output_close(sink)) ok = false;
        g_object_unref(sink);
    }
    const bool written = std::fflush(fp) == 0 && !std::ferror(fp);
    const bool closed = std::fclose(fp) == 0;
    if (!ok || !written || !closed) {
        QFile::remove(path);
        if (error) *error = QStringLiteral("Nu pot scrie fisierul ") + path;
        return false;
    }
    return true;
}

} // namespace xls
