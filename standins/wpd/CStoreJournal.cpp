/*
 * Turns journal entries into text lines and back, and keeps them in a file. EntryLine and
 * ReadEntry are the two halves of one format, built on Hex and Unhex, so a change to the line
 * layout must touch both. Append adds one line per call at the file's end. Read loads the whole
 * file and parses each newline-ended line, dropping those that do not parse. Rewrite writes all
 * entries to a file beside the journal and moves it over the old one. Only string, GUID and
 * fixed-size scalar properties are kept; others are left out of the line without error.
 */
#include "standins/wpd/CStoreJournal.h"

#include "standins/wpd/CStandinValues.h"

#include <cstring>

namespace standin {

namespace {

// A line: a letter (M made, C changed, D deleted) and tab-separated fields. Texts and values are
// written as hexadecimal bytes, so no name or value can break a line or a field.
//   M <key> <parent> <container 0|1> <data file name> <size> <property>...
//   C <key> <property>...
//   D <key>
// <parent> is "*" and a made parent's key, or "/" and a path below the player's folder; a
// property is <format id>,<property id>,<variant type>,<value bytes>.
const char kHex[] = "0123456789abcdef";

// Two lowercase digits per byte, high half first: byte 0x3A gives "3a".
std::string Hex(const void* bytes, size_t size) {
    std::string text;
    const BYTE* at = static_cast<const BYTE*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        text += kHex[at[i] >> 4];
        text += kHex[at[i] & 15];
    }
    return text;
}

// Encodes the raw wchar_t bytes in memory order; on Windows, L"A" gives "4100".
std::string Hex(const std::wstring& text) { return Hex(text.data(), text.size() * sizeof(wchar_t)); }

// Fails on odd length and on anything but the lowercase digits Hex writes, so "3A" fails. strchr
// finds the terminator of kHex for a nul character, which is why nul is tested on its own.
bool Unhex(const std::string& text, std::vector<BYTE>* bytes) {
    if (text.size() % 2) return false;
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        const char* high = strchr(kHex, text[i]);
        const char* low = strchr(kHex, text[i + 1]);
        if (!text[i] || !text[i + 1] || !high || !low) return false;
        bytes->push_back(static_cast<BYTE>(((high - kHex) << 4) | (low - kHex)));
    }
    return true;
}

// The byte count must be a whole number of wchar_t units.
bool UnhexText(const std::string& hex, std::wstring* text) {
    std::vector<BYTE> bytes;
    if (!Unhex(hex, &bytes) || bytes.size() % sizeof(wchar_t)) return false;
    text->assign(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    return true;
}

// Bytes of a fixed-size value kept in the variant itself; 0 for types the journal does not keep.
size_t ScalarSize(VARTYPE type) {
    switch (type) {
        case VT_UI1: return 1;
        case VT_I2:
        case VT_UI2:
        case VT_BOOL: return 2;
        case VT_I4:
        case VT_UI4:
        case VT_R4:
        case VT_ERROR: return 4;
        case VT_I8:
        case VT_UI8:
        case VT_R8:
        case VT_DATE: return 8;
        default: return 0;
    }
}

// Returns an empty string for a type ScalarSize does not know and for a VT_CLSID with a null
// pointer, and PropertiesText leaves those out. Scalars are copied from bVal, the start of the
// variant's value union. A VT_UI4 of 5 with pid 3 gives "<32 hex digits>,3,19,05000000".
std::string PropertyText(const PROPERTYKEY& key, const PROPVARIANT& value) {
    std::string bytes;
    if (value.vt == VT_LPWSTR) {
        // A null string is written as an empty one, so it reads back as "" rather than null.
        bytes = Hex(value.pwszVal ? std::wstring(value.pwszVal) : std::wstring());
    } else if (value.vt == VT_CLSID) {
        if (!value.puuid) return std::string();
        bytes = Hex(value.puuid, sizeof(GUID));
    } else if (const size_t size = ScalarSize(value.vt)) {
        bytes = Hex(&value.bVal, size);
    } else {
        return std::string();
    }
    return Hex(&key.fmtid, sizeof(GUID)) + "," + std::to_string(key.pid) + "," + std::to_string(value.vt) + "," + bytes;
}

// Splits at the first three commas; everything after the third is the value, which is always hex
// and so holds no comma. The format id must decode to exactly the size of a GUID.
bool ReadProperty(const std::string& text, IPortableDeviceValues* values) {
    const size_t first = text.find(',');
    const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
    const size_t third = second == std::string::npos ? second : text.find(',', second + 1);
    if (third == std::string::npos) return false;
    std::vector<BYTE> format, bytes;
    if (!Unhex(text.substr(0, first), &format) || format.size() != sizeof(GUID)) return false;
    if (!Unhex(text.substr(third + 1), &bytes)) return false;
    PROPERTYKEY key;
    memcpy(&key.fmtid, format.data(), sizeof(GUID));
    key.pid = strtoul(text.substr(first + 1, second - first - 1).c_str(), nullptr, 10);
    const std::string typeText = text.substr(second + 1, third - second - 1);
    const VARTYPE type = static_cast<VARTYPE>(strtoul(typeText.c_str(), nullptr, 10));
    if (type == VT_LPWSTR) {
        if (bytes.size() % sizeof(wchar_t)) return false;
        const std::wstring string(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        return SUCCEEDED(values->SetStringValue(key, string.c_str()));
    }
    if (type == VT_CLSID) {
        if (bytes.size() != sizeof(GUID)) return false;
        GUID guid;
        memcpy(&guid, bytes.data(), sizeof(GUID));
        return SUCCEEDED(values->SetGuidValue(key, guid));
    }
    const size_t size = ScalarSize(type);
    // An unknown type or a byte count that does not match fails this property, and with it the
    // whole line.
    if (!size || bytes.size() != size) return false;
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = type;
    // Mirrors PropertyText by copying into the start of the union. The variant holds no pointer,
    // so it is not cleared.
    memcpy(&value.bVal, bytes.data(), size);
    return SUCCEEDED(values->SetValue(key, &value));
}

// Each kept property becomes a tab and its text, so the result can follow the last fixed field
// directly; it is empty for null or empty values.
std::string PropertiesText(IPortableDeviceValues* values) {
    std::string text;
    DWORD count = 0;
    if (!values || FAILED(values->GetCount(&count))) return text;
    for (DWORD i = 0; i < count; ++i) {
        PROPERTYKEY key;
        PROPVARIANT value;
        PropVariantInit(&value);
        if (SUCCEEDED(values->GetAt(i, &key, &value))) {
            const std::string property = PropertyText(key, value);
            if (!property.empty()) text += "\t" + property;
        }
        PropVariantClear(&value);
    }
    return text;
}

// The closing "\n" is what lets Read treat the line as complete. The size is written in decimal,
// not hex.
std::string EntryLine(const JournalEntry& entry) {
    switch (entry.kind) {
        case JournalEntry::Kind::Made: {
            const std::string parent = entry.parentMade ? "*" + Hex(entry.parentKey) : "/" + Hex(entry.parentPath);
            return "M\t" + Hex(entry.key) + "\t" + parent + "\t" + (entry.container ? "1" : "0") + "\t" +
                   Hex(entry.dataName) + "\t" + std::to_string(entry.size) + PropertiesText(entry.properties.Get()) +
                   "\n";
        }
        case JournalEntry::Kind::Changed:
            return "C\t" + Hex(entry.key) + PropertiesText(entry.properties.Get()) + "\n";
        case JournalEntry::Kind::Deleted:
            return "D\t" + Hex(entry.key) + "\n";
    }
    // A kind outside the three yields an empty string, so Append writes nothing.
    return std::string();
}

// Splits at every tab and keeps empty fields, so "a\t\tb" gives "a", "" and "b". A line without
// tabs gives one field.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        const size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return fields;
        start = tab + 1;
    }
}

// Makes a fresh bag even when no property fields follow, so Made and Changed entries always carry
// one. A single bad property rejects the entry.
bool ReadProperties(const std::vector<std::string>& fields, size_t first, JournalEntry* entry) {
    void** values = reinterpret_cast<void**>(entry->properties.Receive());
    if (FAILED(CStandinValues::Create(IID_IPortableDeviceValues, values))) return false;
    for (size_t i = first; i < fields.size(); ++i) {
        if (!ReadProperty(fields[i], entry->properties.Get())) return false;
    }
    return true;
}

// Field 1 holds the key for every kind, and a D line must have exactly two fields.
// "M\t<key>\t/\t1\t\t0" reads as a container under the storage (empty path), with no data name,
// size 0 and no properties.
bool ReadEntry(const std::string& line, JournalEntry* entry) {
    const std::vector<std::string> fields = Fields(line);
    if (fields.size() < 2 || fields[0].size() != 1 || !UnhexText(fields[1], &entry->key)) return false;
    switch (fields[0][0]) {
        case 'D':
            entry->kind = JournalEntry::Kind::Deleted;
            return fields.size() == 2;
        case 'C':
            entry->kind = JournalEntry::Kind::Changed;
            return ReadProperties(fields, 2, entry);
        case 'M': {
            entry->kind = JournalEntry::Kind::Made;
            if (fields.size() < 6 || fields[2].empty() || (fields[3] != "0" && fields[3] != "1")) return false;
            entry->parentMade = fields[2][0] == '*';
            if (!entry->parentMade && fields[2][0] != '/') return false;
            const std::string parent = fields[2].substr(1);
            if (!UnhexText(parent, entry->parentMade ? &entry->parentKey : &entry->parentPath)) return false;
            entry->container = fields[3] == "1";
            if (!UnhexText(fields[4], &entry->dataName)) return false;
            entry->size = strtoull(fields[5].c_str(), nullptr, 10);
            return ReadProperties(fields, 6, entry);
        }
        default:
            return false;
    }
}

// Counts as success only when the single WriteFile wrote every byte.
bool WriteAll(HANDLE file, const std::string& text) {
    DWORD written = 0;
    return WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

}  // namespace

// A missing or unopenable file gives no entries. Only text up to the last newline is parsed, so a
// final line without one is never looked at. Complete lines that fail to parse are skipped,
// keeping the others in order.
std::vector<JournalEntry> CStoreJournal::Read(const std::wstring& path) {
    std::vector<JournalEntry> entries;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return entries;
    std::string text;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) text.append(buffer, read);
    CloseHandle(file);
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; start = end + 1, end = text.find('\n', start)) {
        JournalEntry entry;
        if (ReadEntry(text.substr(start, end - start), &entry)) entries.push_back(std::move(entry));
    }
    return entries;
}

bool CStoreJournal::Append(const std::wstring& path, const JournalEntry& entry) {
    // OPEN_ALWAYS makes the file on the first append, and FILE_APPEND_DATA puts every write at its
    // end.
    HANDLE file = CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    const bool written = WriteAll(file, EntryLine(entry));
    CloseHandle(file);
    return written;
}

bool CStoreJournal::Rewrite(const std::wstring& path, const std::vector<JournalEntry>& entries) {
    // A file that is already missing counts as removed; GetLastError is read only after
    // DeleteFileW has failed.
    if (entries.empty()) return DeleteFileW(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    const std::wstring fresh = path + L".new";
    HANDLE file = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool written = true;
    for (const JournalEntry& entry : entries) written = written && WriteAll(file, EntryLine(entry));
    // The flush comes first in the expression, so it runs even after a failed write.
    written = FlushFileBuffers(file) && written;
    CloseHandle(file);
    // The old file is replaced only by a complete, flushed one; on any failure the ".new" file is
    // removed and the old one stays.
    if (!written || !MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    return true;
}

}  // namespace standin
