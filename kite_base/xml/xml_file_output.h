#pragma once
// What the framework's own XML writers share: escaping values for the pull parser, choosing the bytes of the
// document, and putting the file in place whole.
#include <string>
#include <system_error>

namespace oxlin::kite::xml {

// Escapes a value so that the pull parser reads it back unchanged: "&" first, then the double quote, "<", ">",
// the apostrophe and the line feed ("&cr;").
std::wstring escape_text(const std::wstring& text);

// A whole document: the declaration, then body (which starts with the line end after the declaration). With
// utf8 the document is UTF-8 with a byte-order mark and declares "utf-8"; otherwise it declares "windows-1251"
// and is written in that code page, unless the body holds a character that code page lacks: then it is written
// as UTF-8 with a byte-order mark as well, so that nothing is lost.
std::string encode_document(const std::wstring& body, bool utf8);

// Writes the bytes through the whole-file writer (files/stored_files.h): a temporary beside path, flushed and
// renamed into place, so that a failed write leaves the old file as it was. The folders are not created. False,
// with the reason, when the file cannot be written.
bool write_file_whole(const std::string& path, const std::string& bytes, std::error_code* error = nullptr);

// Whether text can stand as an element or attribute name that the pull parser reads back unchanged: not empty,
// without white space, control characters and any of " < > = / &.
bool is_writable_name(const std::string& text);

} // namespace oxlin::kite::xml
