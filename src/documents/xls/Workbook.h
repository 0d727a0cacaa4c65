// Record-preserving Excel 97 workbook editor: open, read and edit cells, insert rows, save.
#pragma once

#include "Biff.h"
#include "OleStorage.h"
#include "Recycling.h"

#include <QHash>
#include <QString>
#include <QVariant>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace xls {

namespace fml {
struct RowShift;
}

// One text of the string table: its characters lie in the table's one block of characters
// (a fill of many texts allocates nothing per text, and saving reads them in order); rich is
// the index of its formatting runs and phonetic block, or -1 for a plain text.
struct StringEntry {
    uint32_t off = 0, len = 0;
    int32_t rich = -1;
};

struct FormulaData {
    QByteArray head; // cached result (8), flags (2), chn (4)
    QByteArray rgce;
    QByteArray rgcb;         // extra data after the tokens (array constants)
    QByteArray stringResult; // STRING record data following the formula, if any
};

// One cell in twelve bytes: a filled sheet holds many of them, and their size decides how
// much memory a fill and a save walk through. The value words hold a number's bits, a string
// index (Text), a formula index (Formula) or the BOOLERR value and flag.
struct Cell {
    enum Type : uint8_t { Blank, Number, Text, BoolErr, Formula };
    Type type = Blank;
    uint8_t spare = 0;
    uint16_t xf = 15;
    uint32_t w[2] = {0, 0};

    double number() const {
        double d;
        std::memcpy(&d, w, sizeof d);
        return d;
    }
    void setNumber(double d) { std::memcpy(w, &d, sizeof d); }
    int sst() const { return int(w[0]); }     // index into Workbook::strings()
    uint32_t formula() const { return w[0]; } // index for Workbook::formula()
    uint8_t boolErr(int i) const { return uint8_t(w[0] >> (8 * i)); }

    static Cell number(uint16_t xf, double d) {
        Cell c;
        c.type = Number;
        c.xf = xf;
        c.setNumber(d);
        return c;
    }
    static Cell text(uint16_t xf, int sst) {
        Cell c;
        c.type = Text;
        c.xf = xf;
        c.w[0] = uint32_t(sst);
        return c;
    }
    static Cell formulaCell(uint16_t xf, uint32_t index) {
        Cell c;
        c.type = Formula;
        c.xf = xf;
        c.w[0] = index;
        return c;
    }
    static Cell boolErrCell(uint16_t xf, uint8_t value, uint8_t isError) {
        Cell c;
        c.type = BoolErr;
        c.xf = xf;
        c.w[0] = uint32_t(value) | uint32_t(isError) << 8;
        return c;
    }
};
static_assert(sizeof(Cell) == 12, "cells are kept small");

// A map kept sorted in one block of memory: fills and saves walk it in order and mostly
// append, where a node-based map pays an allocation and a cache miss per entry.
template <typename K, typename V> class SortedMap {
public:
    using value_type = std::pair<K, V>;
    using Storage = std::vector<value_type, Recycling<value_type>>;
    using iterator = typename Storage::iterator;
    using const_iterator = typename Storage::const_iterator;

    iterator begin() { return v_.begin(); }
    iterator end() { return v_.end(); }
    const_iterator begin() const { return v_.begin(); }
    const_iterator end() const { return v_.end(); }
    auto rbegin() const { return v_.rbegin(); }
    size_t size() const { return v_.size(); }
    bool empty() const { return v_.empty(); }
    void reserve(size_t n) { v_.reserve(n); }
    value_type& at(size_t i) { return v_[i]; }

    iterator lower_bound(K k) {
        return std::lower_bound(v_.begin(), v_.end(), k,
                                [](const value_type& a, K b) { return a.first < b; });
    }
    const_iterator lower_bound(K k) const {
        return std::lower_bound(v_.begin(), v_.end(), k,
                                [](const value_type& a, K b) { return a.first < b; });
    }
    iterator find(K k) {
        auto it = lower_bound(k);
        return it != v_.end() && it->first == k ? it : v_.end();
    }
    const_iterator find(K k) const {
        auto it = lower_bound(k);
        return it != v_.end() && it->first == k ? it : v_.end();
    }
    size_t count(K k) const { return find(k) != v_.end() ? 1 : 0; }
    // Appends k, which must sort after every key held (a map being built in order).
    void append(K k, V c) { v_.emplace_back(k, std::move(c)); }
    // Inserts before pos, which must be where k belongs (as lower_bound gives, or end()).
    iterator emplace_hint(const_iterator pos, K k, V c) {
        if (pos == v_.end() && (v_.empty() || v_.back().first < k)) {
            v_.emplace_back(k, std::move(c));
            return v_.end() - 1;
        }
        auto it = lower_bound(k);
        if (it != v_.end() && it->first == k) {
            it->second = std::move(c);
            return it;
        }
        return v_.emplace(it, k, std::move(c));
    }
    V& operator[](K k) {
        if (v_.empty() || v_.back().first < k) {
            v_.emplace_back(k, V{});
            return v_.back().second;
        }
        auto it = lower_bound(k);
        if (it == v_.end() || it->first != k) it = v_.emplace(it, k, V{});
        return it->second;
    }

private:
    Storage v_;
};

// Cells of a sheet by key (row << 8 | column).
using CellMap = SortedMap<uint32_t, Cell>;
// ROW record data by row.
using RowMap = SortedMap<int, QByteArray>;

// A SHRFMLA, ARRAY or TABLE record, anchored at its range's first cell.
struct Anchored {
    uint16_t type = 0;
    Range range;
    QByteArray data; // the record as read; the range and tokens are rewritten on moves
};

struct Sheet {
    QString name;
    uint8_t visibility = 0;
    uint8_t kind = 0;        // 0 worksheet, 2 chart, 6 VB module
    bool parsed = false;     // false: written back record by record
    std::vector<Record> pre; // BOF .. DIMENSIONS (INDEX and DIMENSIONS rebuilt)
    int indexAt = -1, dimensionsAt = -1, defColWidthAt = -1;
    std::vector<Record> post;                    // after the cell table
    RowMap rows;                                 // ROW record data by row
    CellMap cells;                               // key row << 8 | col
    std::map<uint32_t, Anchored> shared, arrays; // by anchor key
    std::vector<Record> raw;                     // the whole substream for sheets not parsed

    static uint32_t key(int row, int col) { return uint32_t(row) << 8 | uint32_t(col); }
};

struct CellValue {
    enum Kind { Empty, Number, Text, Bool, Error } kind = Empty;
    double number = 0;
    QString text;
    bool isFormula = false;
};

class Workbook {
public:
    Workbook();
    ~Workbook();

    [[nodiscard]] bool open(const QString& path, QString* error);
    [[nodiscard]] bool openBytes(const QByteArray& fileBytes, QString* error);
    [[nodiscard]] bool parseStream(const QByteArray& workbookStream, QString* error);
    // Saves under a new name; an existing file is never overwritten.
    [[nodiscard]] bool save(const QString& path, QString* error);
    [[nodiscard]] QByteArray serialize(); // the Workbook stream as it would be saved

    [[nodiscard]] int sheetCount() const { return int(sheets_.size()); }
    [[nodiscard]] int activeSheet() const { return active_; }
    void setActiveSheet(int index);
    [[nodiscard]] QString sheetName(int index) const;
    [[nodiscard]] bool setSheetName(int index, const QString& name, QString* error);
    [[nodiscard]] static QString fitSheetName(const QString& name); // forbidden characters out, 31 at most
    [[nodiscard]] bool insertSheetCopies(int source, int position, int count, QString* error);
    [[nodiscard]] bool deleteSheet(int index, QString* error);

    [[nodiscard]] int lastRow(int sheet) const; // 0-based, -1 for an empty sheet
    [[nodiscard]] int lastCol(int sheet) const;
    [[nodiscard]] CellValue value(int sheet, int row, int col) const;
    [[nodiscard]] QString text(int sheet, int row, int col) const;
    [[nodiscard]] bool isFormula(int sheet, int row, int col) const;

    [[nodiscard]] bool setText(int sheet, int row, int col, const QString& text, QString* error);
    [[nodiscard]] bool setNumber(int sheet, int row, int col, double v, QString* error);
    [[nodiscard]] bool setBlank(int sheet, int row, int col, QString* error);
    // Writes c's value; an existing cell keeps its format, a new one takes its row's or column's.
    [[nodiscard]] bool setCell(int sheet, int row, int col, const Cell& c, QString* error) {
        return writeCell(sheet, row, col, c, error);
    }
    // Room for about n more distinct texts, so a large fill does not rehash its way up.
    void reserveTexts(size_t n);
    // Inserts count copies of row at row itself: rows from there move down, dependants follow.
    // fill, when given, sets the values of the rows while they are made: it is called once for
    // each copy from the top and last for the original row (count + 1 calls), with that row's
    // cells in column order; false from it stops the filling (its error already set) and the
    // insertion still completes, returning false.
    using RowFill = std::function<bool(int index, CellMap::value_type* cells, size_t n)>;
    [[nodiscard]] bool insertRowCopies(int sheet, int row, int count, QString* error,
                                       const RowFill& fill = {});

    // A cell's new value that keeps its format, as setNumber/setText check it; col names the
    // column whose last text is compared first (texts repeat down a column).
    [[nodiscard]] static bool putNumber(Cell& c, double v, QString* error);
    [[nodiscard]] bool putText(Cell& c, const QString& t, int col, QString* error);
    static void putBlank(Cell& c) { c = Cell{Cell::Blank, 0, c.xf, {0, 0}}; }

    // Raw views for the structure checker and tests.
    [[nodiscard]] const std::vector<Record>& globals() const { return globals_; }
    [[nodiscard]] const std::vector<Sheet>& sheets() const { return sheets_; }
    [[nodiscard]] QStringView stringText(size_t i) const {
        return {chars_.data() + strings_[i].off, qsizetype(strings_[i].len)};
    }
    [[nodiscard]] const FormulaData& formula(const Cell& c) const { return formulas_[c.formula()]; }

private:
    [[nodiscard]] bool adoptOle(OleFile&& f, QString* error);
    // The Workbook stream, to sink when given, else into *memory.
    [[nodiscard]] bool writeStream(StreamSink* sink, QByteArray* memory);
    [[nodiscard]] bool editable(int sheet, QString* error);
    void unshareSheet(Sheet& s);
    // Sheets whose shared formulas reach other sheets: their cells get formulas of their own.
    void unshareSheetsWith3dRefs();
    // Formula data is never changed in place: cells that share an entry (copies) stay right,
    // and a changed formula gets a new entry.
    [[nodiscard]] uint32_t addFormula(FormulaData f);
    [[nodiscard]] int internText(QStringView t);
    [[nodiscard]] bool writeCell(int sheet, int row, int col, Cell c, QString* error);
    [[nodiscard]] bool parseGlobals(const std::vector<Record>& recs, QString* error);
    [[nodiscard]] bool parseSheet(Sheet& s, std::vector<Record> recs, QString* error);
    void updateSupBookCount();
    [[nodiscard]] bool renumberDrawing(Sheet& copy, QString* error);
    // Row insertion: a check that changes nothing and says why an insertion cannot be made,
    // then the insertion itself; both see the formulas that may move through visitFormulas.
    struct FormulaSite;
    enum class Visit : uint8_t;
    template <typename Book, typename Fn>
    [[nodiscard]] static bool visitFormulas(Book& book, int edited, Fn&& fn);
    template <typename Book, typename Fn>
    [[nodiscard]] static bool visitSheetFormulas(Book& book, int sheet, Fn& fn);
    [[nodiscard]] static bool plainRefsHit(const FormulaSite& f, int edited);
    [[nodiscard]] fml::RowShift rowShift(int sheet, int row, int count) const;
    [[nodiscard]] bool checkRowInsertion(int sheet, int row, int count, QString* error) const;
    [[nodiscard]] bool applyRowInsertion(int sheet, int row, int count, const RowFill& fill);
    [[nodiscard]] bool insertCellCopies(Sheet& t, int row, int count, const RowFill& fill);
    struct Xti {
        uint16_t supBook;
        int16_t first, last;
    };
    [[nodiscard]] std::vector<Xti> readXti() const;
    void writeXti(const std::vector<Xti>& x);
    [[nodiscard]] int selfSupBook() const;

    OleFile ole_;
    std::vector<Record> globals_; // without SST/EXTSST/BOUNDSHEET contents, which are rebuilt
    int sstAt_ = -1;              // position of SST in globals_
    std::vector<StringEntry, Recycling<StringEntry>> strings_;
    std::vector<char16_t, Recycling<char16_t>> chars_;
    std::vector<std::pair<QByteArray, QByteArray>> rich_; // runs (cRun * 4 bytes), phonetic block
    std::deque<FormulaData> formulas_;
    // Plain strings, the common case: an open-addressing table of indexes into strings_, so a
    // fill of many texts allocates no node and copies no key.
    struct TextIndex {
        struct Slot {
            uint32_t hash;
            int32_t index;
        };
        std::vector<Slot, Recycling<Slot>> table; // size a power of two, index -1 when free
        size_t used = 0;
        [[nodiscard]] static uint32_t hashOf(QStringView t);
        void clear() {
            table.clear();
            used = 0;
        }
        void reserve(size_t n);
        // The string's index, or -1; *at is where it would go.
        [[nodiscard]] int find(QStringView t, uint32_t h, const Workbook& book, size_t* at) const;
        void insertAt(size_t at, uint32_t h, int index);
    };
    TextIndex plainIndex_;
    std::array<int, 256> recentText_; // by column: the last plain text written there, or -1
    std::vector<Sheet> sheets_;
    int active_ = 0;
    // The last written cell: fills write neighbouring cells, so the next one is usually near.
    int hintSheet_ = -1;
    size_t hint_ = 0;
};

} // namespace xls
