#pragma once
// Picking values out of the service's answers (result strings) for a short,
// readable report. The answers are the library's own indented XML.
#include <string>
#include <vector>

namespace kelvo::cli {

// The texts of every element of that local name, whatever its prefix, with
// the character and entity references of XML replaced by their characters.
std::vector<std::string> Values(const std::string& xml, const std::string& name);
// The first of them, or "".
std::string First(const std::string& xml, const std::string& name);
// The whole content of every element of that local name, as XML.
std::vector<std::string> Blocks(const std::string& xml, const std::string& name);
// The answer with the decrypted exchange token masked, for printing.
std::string Printable(const std::string& xml);
// XML text with its references (&lt; &amp; &#xD; ...) replaced by the
// characters they stand for; a reference it does not know, or one of a
// character beyond ASCII (which the library never writes), stays as it is.
std::string Unescaped(const std::string& text);

}  // namespace kelvo::cli
