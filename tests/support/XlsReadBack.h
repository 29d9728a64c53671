/*
 * Runs an external reader on an .xls file and parses its tab-separated dump into plain maps, so
 * tests can check sheet count and name, size, column widths, cell text and cell formats. Each dump
 * line names its record kind in its first field; ReadXls keeps the kinds it knows and skips the
 * rest.
 */
#pragma once
// Reads .xls files back through tests/support/read_xls.py (python3-xlrd), the reader that
// stands in for the spreadsheet programs users open the exports with.
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct XlsCellFormat {
    std::string font;
    int height = 0;
    int weight = 0;
    int colorIndex = 0;
    int italic = 0;
    int underline = 0;
    int escapement = 0;
    int numberFormat = 0;
    int horizontalAlign = 0;
    int verticalAlign = 0;
    int rotation = 0;
    int borders = 0;
    int fill = 0;
};

struct XlsCell {
    int format = 0;
    std::string text;
};

// ok is true only when the reader exited with status 0. formats is keyed by format index and cells
// by (row, column); XlsCell::format is a key of formats.
struct XlsReadBack {
    bool ok = false;
    std::string output;  // the reader's whole output, to show when a test fails
    int sheets = 0;
    std::string sheetName;
    int rows = 0;
    int columns = 0;
    std::map<int, int> widths;
    std::map<int, XlsCellFormat> formats;
    std::map<std::pair<int, int>, XlsCell> cells;

    // nullptr for a cell the dump did not list.
    const XlsCell* Cell(int row, int column) const
    {
        auto it = cells.find({row, column});
        return it == cells.end() ? nullptr : &it->second;
    }
};

// Runs the reader script; true when it ended with status 0. `output` gets stdout and stderr.
inline bool RunXlsReader(const std::string& arguments, std::string& output)
{
    // Both paths sit in single quotes, and 2>&1 folds the reader's errors into the output a
    // failing test shows.
    const std::string command =
        "/usr/bin/python3 '" TERVANA_SOURCE_DIR "/tests/support/read_xls.py' " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return false;
    }
    char buffer[65536];
    size_t got = 0;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        output.append(buffer, got);
    }
    // pclose gives the reader's exit status; output keeps what was read even when this is false,
    // and is appended to rather than cleared.
    return pclose(pipe) == 0;
}

inline std::string UnescapeXlsText(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // A backslash and the next character become one: n, r and t give newline, return and tab,
        // and any other character stands for itself, so a doubled backslash gives one; a lone
        // backslash at the end is kept.
        const char c = text[++i];
        out += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
    }
    return out;
}

inline XlsReadBack ReadXls(const std::string& path)
{
    XlsReadBack book;
    if (!RunXlsReader("dump '" + path + "'", book.output)) {
        return book;
    }
    std::istringstream lines(book.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        // A field that is not a number makes std::stoi throw out of ReadXls.
        for (std::string field; std::getline(fields, field, '\t');) {
            f.push_back(field);
        }
        if (f.empty()) {
            continue;
        }
        if (f[0] == "sheets") {
            book.sheets = std::stoi(f[1]);
        } else if (f[0] == "name") {
            book.sheetName = UnescapeXlsText(f[1]);
        } else if (f[0] == "size") {
            book.rows = std::stoi(f[1]);
            book.columns = std::stoi(f[2]);
        } else if (f[0] == "width") {
            book.widths[std::stoi(f[1])] = std::stoi(f[2]);
        } else if (f[0] == "xf" && f.size() == 15) {
            book.formats[std::stoi(f[1])] = {UnescapeXlsText(f[2]), std::stoi(f[3]), std::stoi(f[4]),
                                             std::stoi(f[5]), std::stoi(f[6]), std::stoi(f[7]),
                                             std::stoi(f[8]), std::stoi(f[9]), std::stoi(f[10]),
                                             std::stoi(f[11]), std::stoi(f[12]), std::stoi(f[13]),
                                             std::stoi(f[14])};
        } else if (f[0] == "cell") {
            // The text field is optional, so a cell line with four fields gives an empty text.
            book.cells[{std::stoi(f[1]), std::stoi(f[2])}] = {std::stoi(f[3]), f.size() > 4 ? UnescapeXlsText(f[4]) : ""};
        }
    }
    book.ok = true;
    return book;
}
