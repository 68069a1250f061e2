// What every parsing routine shares: the punctuation checks. Each routine
// compiles one construct, entered with its first token current, and leaves
// the construct's last token current.
#pragma once

namespace quorc {

struct Run;

// Reads the next token; true when it is "(", else error 7.
bool expect_lparen(Run& run);
// Reads the next token; error 4 unless it is ";".
void expect_semicolon(Run& run);

}  // namespace quorc
