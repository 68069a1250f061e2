// The language server in-process: messages in, the messages it answers out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lsp/server.hpp"

namespace quorc::lsp {
namespace {

// Drives the language server inside the test process and checks the JSON it returns, from the
// initialize handshake to the exit status. Most tests go through Client, which keeps one server
// and numbers its requests; the framing tests and the large document feed raw bytes to receive()
// instead, so that headers and chunks count too. A test has to initialize before it opens a text,
// and has to open the text before it asks about a position in it. Positions are zero-based lines
// and UTF-16 units, worked out by hand from the source strings, so an edit to such a string shifts
// the numbers in the tests that use it.
constexpr const char* kUri = "file:///work/TEST.SRC";

// A client of its own server: sends messages and reads what comes back.
class Client {
 public:
  // Passes the bare body to handle(), with no Content-Length frame around it. The result holds
  // whatever the server sent back for this one message, answers and notifications alike.
  std::vector<Json> send(const Json& message) {
    std::vector<Json> answers;
    for (const std::string& body : server.handle(message.dump())) answers.push_back(Json::parse(body));
    return answers;
  }
  // Takes a fresh id per call, beginning at 1, and expects exactly one message back, so a
  // notification sent along with the answer would fail here too. The count is an EXPECT: with no
  // answer the caller gets a null Json and the test goes on.
  Json request(const std::string& method, Json params = Json::object()) {
    const std::vector<Json> answers = send({{"jsonrpc", "2.0"}, {"id", ++id}, {"method", method}, {"params", params}});
    EXPECT_EQ(answers.size(), 1u) << method;
    return answers.empty() ? Json() : answers.back();
  }
  // Leaves out the id, which is what makes the message a notification in JSON-RPC. What comes back
  // is therefore not a reply but something the server publishes by itself, such as diagnostics.
  std::vector<Json> notify(const std::string& method, Json params = Json::object()) {
    return send({{"jsonrpc", "2.0"}, {"method", method}, {"params", params}});
  }
  // Has to run before open() and at(): until then a request is refused with kServerNotInitialized
  // and a didOpen publishes nothing, as the first lifecycle test shows.
  void initialize() {
    request("initialize", {{"capabilities", Json::object()}});
    notify("initialized");
  }
  // Opens the text; answers the diagnostics published for it.
  Json open(const std::string& text) {
    // Opening publishes one message even for a source without faults; a clean text would show as
    // an empty diagnostics array, not as no message.
    const std::vector<Json> published =
        notify("textDocument/didOpen", {{"textDocument", {{"uri", kUri}, {"languageId", "quorc"}, {"version", 1}, {"text", text}}}});
    EXPECT_EQ(published.size(), 1u);
    return published.empty() ? Json() : published.back()["params"]["diagnostics"];
  }
  // Asks about kUri, so open() must have come first unless the test wants the error for an unknown
  // document.
  Json at(const std::string& method, std::uint32_t line, std::uint32_t character) {
    return request(method, {{"textDocument", {{"uri", kUri}}}, {"position", {{"line", line}, {"character", character}}}});
  }

  // Public, so that tests can hand it malformed bytes through handle() or receive() and read
  // exited() and exit_status(), which the JSON helpers cannot do.
  Server server;
  int id = 0;
};

// A range within one line, with the end exclusive as in the protocol: range(1, 13, 19) covers the
// six characters of UNUSED, columns 13 to 18. With from equal to to it is an insertion point.
Json range(std::uint32_t line, std::uint32_t from, std::uint32_t to) {
  return {{"start", {{"line", line}, {"character", from}}}, {"end", {{"line", line}, {"character", to}}}};
}

// Gives 0 for an answer without an error member, so a comparison with one of the error constants
// also fails when the request unexpectedly succeeds.
int error_code(const Json& answer) { return answer.contains("error") ? answer["error"]["code"].get<int>() : 0; }

TEST(LspLifecycle, InitializeAnswersTheCapabilitiesAndShutdownEndsTheRequests) {
  Client client;
  // Before initialize a request must be answered with an error, while the notification on the next
  // line, which can have no answer, is dropped silently.
  EXPECT_EQ(error_code(client.at("textDocument/hover", 0, 0)), kServerNotInitialized);
  EXPECT_TRUE(client.notify("textDocument/didOpen", {{"textDocument", {{"uri", kUri}, {"text", "$MACRO M;"}}}}).empty());
  const Json init = client.request("initialize", {{"capabilities", Json::object()}});
  const Json& caps = init["result"]["capabilities"];
  EXPECT_EQ(caps["textDocumentSync"]["change"], 2);  // incremental
  EXPECT_EQ(caps["positionEncoding"], "utf-16");
  for (const char* provider : {"hoverProvider", "completionProvider", "signatureHelpProvider", "definitionProvider",
                               "referencesProvider", "documentSymbolProvider", "foldingRangeProvider"}) {
    EXPECT_TRUE(caps.contains(provider)) << provider;
  }
  // The handshake may happen once: a second initialize is an invalid request, even with the server
  // running normally.
  EXPECT_EQ(error_code(client.request("initialize")), kInvalidRequest);
  EXPECT_TRUE(client.notify("initialized").empty());
  EXPECT_TRUE(client.request("shutdown")["result"].is_null());
  // After shutdown the same hover is refused with another code than before initialize, so the
  // server tells the two states apart.
  EXPECT_EQ(error_code(client.at("textDocument/hover", 0, 0)), kInvalidRequest);
  EXPECT_EQ(error_code(client.request("shutdown")), kInvalidRequest);
  // Shutdown stops the requests but does not end the server; it takes the exit notification to do
  // that. The status is 0 here because shutdown came first.
  EXPECT_FALSE(client.server.exited());
  client.notify("exit");
  EXPECT_TRUE(client.server.exited());
  EXPECT_EQ(client.server.exit_status(), 0);
}

// The counterpart of the test above: exit without a preceding shutdown still ends the server, but
// with status 1.
TEST(LspLifecycle, ExitWithoutShutdownIsAFailure) {
  Client client;
  client.initialize();
  client.notify("exit");
  EXPECT_TRUE(client.server.exited());
  EXPECT_EQ(client.server.exit_status(), 1);
}

TEST(LspBadInput, EachGetsTheProtocolsAnswer) {
  Client client;
  client.initialize();
  struct Case {
    // Raw text and not Json, because several cases could not be built as a Json value and dumped:
    // a message cut short, bytes that are not UTF-8, an empty body.
    std::string body;
    int code;
  };
  // Ordered by how far a message gets: text that does not parse, JSON that is no valid request (an
  // array, a number, a missing or numeric method, an array as id), an unknown method, and last a
  // known method with missing, unknown or wrongly typed parameters.
  const std::vector<Case> cases = {
      {"{\"jsonrpc\": \"2.0\", \"id\": 1, \"method\": ", kParseError},
      {"\xff\xfe", kParseError},
      {"", kParseError},
      {"[1, 2]", kInvalidRequest},
      {"42", kInvalidRequest},
      {R"({"jsonrpc": "2.0", "id": 1})", kInvalidRequest},
      {R"({"jsonrpc": "2.0", "id": 1, "method": 7})", kInvalidRequest},
      {R"({"jsonrpc": "2.0", "id": [1], "method": "shutdown"})", kInvalidRequest},
      {R"({"jsonrpc": "2.0", "id": 1, "method": "textDocument/unknown"})", kMethodNotFound},
      {R"({"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {"textDocument": {}}})", kInvalidParams},
      {R"({"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {"textDocument": {"uri": "file:///none"}, "position": {"line": 0, "character": 0}}})", kInvalidParams},
      {R"({"jsonrpc": "2.0", "id": 1, "method": "textDocument/hover", "params": {"textDocument": {"uri": 5}, "position": {"line": -1, "character": "x"}}})", kInvalidParams},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> answers = client.server.handle(c.body);
    // An ASSERT, since answers[0] is read next.
    ASSERT_EQ(answers.size(), 1u) << c.body;
    EXPECT_EQ(error_code(Json::parse(answers[0])), c.code) << c.body;
  }
  // A notification nobody knows, or with parameters of the wrong shape, is
  // answered by nothing and changes nothing.
  EXPECT_TRUE(client.notify("$/unknown").empty());
  EXPECT_TRUE(client.notify("textDocument/didOpen", {{"textDocument", 3}}).empty());
  // Wrong in two ways: kUri was never opened in this test, and contentChanges is a number where an
  // array belongs.
  EXPECT_TRUE(client.notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}}}, {"contentChanges", 1}}).empty());
  // An ordinary request at the end shows that the server still works after all the bad messages.
  EXPECT_FALSE(client.request("shutdown").contains("error"));
}

TEST(LspFraming, FramesAreReadWholeWhateverTheChunks) {
  Server server;
  const std::string init = frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  const std::string shutdown = frame(R"({"jsonrpc":"2.0","id":2,"method":"shutdown"})");
  std::string answered;
  // Byte by byte, then a bad header, then two frames in one chunk with a
  // header of another name before the length.
  for (const char c : init) answered += server.receive(std::string_view(&c, 1));
  EXPECT_NE(answered.find("\"capabilities\""), std::string::npos);
  // The length is not a number, so the server cannot know of a body to skip; it answers with a
  // parse error. The frames sent next must still be read, which shows that it picks up again after
  // the blank line.
  answered = server.receive("Content-Length: twelve\r\n\r\n");
  EXPECT_NE(answered.find("-32700"), std::string::npos);
  answered = server.receive("Content-Type: application/vscode-jsonrpc; charset=utf-8\r\n" + shutdown.substr(0) +
                            frame(R"({"jsonrpc":"2.0","method":"exit"})"));
  EXPECT_NE(answered.find("\"id\":2"), std::string::npos);
  // Exit was the second frame of the chunk, so both frames were handled in one receive() call, and
  // the status 0 below shows that they were handled in order.
  EXPECT_TRUE(server.exited());
  EXPECT_EQ(server.exit_status(), 0);
}

TEST(LspFraming, AnEndlessHeaderIsDropped) {
  Server server;
  // Longer than kHeaderMax and without a blank line to end it: the server gives up on the header
  // with a parse error instead of buffering on.
  const std::string answered = server.receive(std::string(kHeaderMax + 10, 'x'));
  EXPECT_NE(answered.find("-32700"), std::string::npos);
  // This frame is understood only if the dropped bytes are gone; any left over would stand in
  // front of Content-Length. It also shows that initialize may come without params.
  EXPECT_NE(server.receive(frame(R"({"jsonrpc":"2.0","id":1,"method":"initialize"})")).find("capabilities"), std::string::npos);
}

TEST(LspDiagnostics, AnErrorAndAWarningWithTheirCodesAndRangesInUtf16Units) {
  Client client;
  client.initialize();
  // The first macro has a warning, the second an error after a character of
  // two UTF-8 bytes (one UTF-16 unit) and one of four bytes (two units).
  const Json diagnostics = client.open(
      "$MACRO A;\n  DEF_INT(N, UNUSED);\n  N := 1;\n  GOTO_LINE(N);\nEND_MACRO;\n"
      "$MACRO B;\n  TEXT('\xc3\xa9\xf0\x9f\x98\x80') BEEP;\nEND_MACRO;\n");
  // N gives no warning because GOTO_LINE reads it, so the first macro has one warning for UNUSED
  // and the second its one error.
  ASSERT_EQ(diagnostics.size(), 2u) << diagnostics.dump(1);
  // Takes the code as Json because warnings carry a string, such as "-Wunused-variable", and
  // errors a number.
  const auto find = [&](const Json& code) {
    const auto at = std::find_if(diagnostics.begin(), diagnostics.end(), [&](const Json& d) { return d["code"] == code; });
    return at == diagnostics.end() ? Json() : *at;
  };
  const Json warning = find("-Wunused-variable");
  EXPECT_EQ(warning["severity"], 2);
  EXPECT_EQ(warning["source"], "quorc");
  EXPECT_EQ(warning["range"], range(1, 13, 19));
  const Json error = find(4);
  EXPECT_EQ(error["severity"], 1);
  // "  TEXT('é😀') " is 14 units long (17 bytes): BEEP stands where ';' is expected.
  EXPECT_EQ(error["range"], range(6, 14, 18));
}

TEST(LspDiagnostics, NotesAreRelatedInformation) {
  Client client;
  client.initialize();
  const Json diagnostics = client.open("$MACRO A;\n  WHILE AT_EOF DO\n    BEEP;\nEND_MACRO;\n");
  ASSERT_FALSE(diagnostics.empty());
  // Guards the loop below, which checks nothing when no diagnostic has related information. The
  // WHILE in the source has no END of its own, which is what calls for a note.
  bool related = false;
  for (const Json& d : diagnostics) {
    if (!d.contains("relatedInformation")) continue;
    related = true;
    EXPECT_EQ(d["relatedInformation"][0]["location"]["uri"], kUri);
    EXPECT_FALSE(d["relatedInformation"][0]["message"].get<std::string>().empty());
  }
  EXPECT_TRUE(related) << diagnostics.dump(1);
}

TEST(LspDocuments, IncrementalChangesMendTheSourceAndCloseClearsIt) {
  Client client;
  client.initialize();
  // The one diagnostic to mend: N is not declared and the ';' is missing.
  ASSERT_EQ(client.open("$MACRO A;\n  N := 1\nEND_MACRO;\n").size(), 1u);
  // Inserts "DEF_INT(N); " before N and ";" after 1, as two changes.
  const std::vector<Json> published = client.notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", kUri}, {"version", 2}}},
       {"contentChanges",
        {{{"range", range(1, 8, 8)}, {"text", ";"}}, {{"range", range(1, 2, 2)}, {"text", "DEF_INT(N); GOTO_LINE(N); "}}}}});
  // Two changes in one notification give one publication. They apply in turn, each to the text the
  // previous one left, so the insertion at column 8 goes first: it leaves column 2, where the
  // second one goes, unmoved.
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0]["params"]["version"], 2);
  EXPECT_TRUE(published[0]["params"]["diagnostics"].empty()) << published[0].dump(1);
  // The second change put 26 characters in front of N, so N moved from column 2 to column 28.
  const Json hover = client.at("textDocument/hover", 1, 28);
  ASSERT_TRUE(hover["result"].is_object()) << hover.dump();
  EXPECT_NE(hover["result"]["contents"]["value"].get<std::string>().find("integer variable"), std::string::npos) << hover.dump();
  // A whole new text, then a save: the diagnostics come again.
  client.notify("textDocument/didChange", {{"textDocument", {{"uri", kUri}, {"version", 3}}}, {"contentChanges", {{{"text", "$MACRO A;\n"}}}}});
  const std::vector<Json> saved = client.notify("textDocument/didSave", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(saved.size(), 1u);
  // The new text has no END_MACRO, so there must be something to report. A change without a range
  // replaces the whole document.
  EXPECT_FALSE(saved[0]["params"]["diagnostics"].empty());
  const std::vector<Json> closed = client.notify("textDocument/didClose", {{"textDocument", {{"uri", kUri}}}});
  ASSERT_EQ(closed.size(), 1u);
  // An empty list is published on closing so that the editor removes the marks it still shows.
  EXPECT_TRUE(closed[0]["params"]["diagnostics"].empty());
  // Once closed, the document is as unknown as one never opened, and gets the same error.
  EXPECT_EQ(error_code(client.at("textDocument/hover", 0, 0)), kInvalidParams);
}

// Shared by the tests from hover to positions outside the document. The numbers at the right are
// the zero-based lines those tests use; a line inserted here moves all the positions after it.
constexpr const char* kSource =
    "{ a comment\n  of two lines }\n"                   // 0, 1
    "$MACRO EDITS TO <ALTT> FROM EDIT TRANS;\n"          // 2
    "  DEF_INT(COUNT);\n"                                // 3
    "  COUNT := INSERT_MODE + BLUE;\n"                       // 4
    "  WHILE COUNT < 3 DO\n"                             // 5
    "    PUT_BOX(1, 2, 3, 4, 5, 6, 'T', 7);\n"           // 6
    "    ++ COUNT;\n"                                    // 7
    "  END;\n"                                           // 8
    "  KEY_IN(<F1>);  { ERROR 33 }\n"                    // 9
    "  IF AT_EOF THEN GOTO AGAIN; END;\n"                // 10
    "AGAIN:\n"                                           // 11
    "  GOTO_LINE(COUNT);\n"                              // 12
    "END_MACRO;\n";                                      // 13

// A null result, meaning nothing to say at this position, becomes an empty string, so a test can
// compare it directly.
std::string hover_text(Client& client, std::uint32_t line, std::uint32_t character) {
  const Json answer = client.at("textDocument/hover", line, character);
  return answer["result"].is_null() ? std::string() : answer["result"]["contents"]["value"].get<std::string>();
}

TEST(LspHover, NamesWhatTheTablesAndTheMacroSay) {
  Client client;
  client.initialize();
  client.open(kSource);
  struct Case {
    std::uint32_t line, character;
    std::vector<std::string> says;
  };
  const std::vector<Case> cases = {
      {6, 6, {"PUT_BOX", "editor command", "(integer, integer, integer, integer, integer, integer, string, integer)", "F6 33"}},
      {4, 13, {"INSERT_MODE", "system variable", "integer", "assignable"}},
      {4, 26, {"BLUE", "constant", "value: 1"}},
      {10, 6, {"AT_EOF"}},
      {9, 11, {"<F1>", "F1", "00 3B"}},
      {2, 19, {"<ALTT>", "Alt"}},
      {7, 8, {"COUNT", "integer variable", "DEF_INT(COUNT)", "line 4"}},
      {11, 2, {"AGAIN", "label"}},
  };
  for (const Case& c : cases) {
    const std::string text = hover_text(client, c.line, c.character);
    for (const std::string& said : c.says) EXPECT_NE(text.find(said), std::string::npos) << c.line << ":" << c.character << " " << text;
  }
  // An error number in a comment, a blank, a string: nothing.
  EXPECT_EQ(hover_text(client, 9, 25), "");
  EXPECT_EQ(hover_text(client, 6, 0), "");
  EXPECT_EQ(hover_text(client, 6, 32), "");
}

// Reads result.items, the form of a completion list, not a bare array as the result.
std::vector<std::string> labels(const Json& answer) {
  std::vector<std::string> names;
  for (const Json& item : answer["result"]["items"]) names.push_back(item["label"]);
  return names;
}

bool has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

TEST(LspCompletion, OffersWhatMayStandThere) {
  Client client;
  client.initialize();
  client.open(std::string(kSource) + "$MACRO NEXT \n  KEY_IN(<CTRL\n");
  // A statement: commands, functions, system variables, constants, the
  // statement words, the macro's variables and labels.
  const Json statement = client.at("textDocument/completion", 12, 2);
  const std::vector<std::string> names = labels(statement);
  for (const char* name : {"PUT_BOX", "STR", "INSERT_MODE", "BLUE", "WHILE", "COUNT", "AGAIN"}) EXPECT_TRUE(has(names, name)) << name;
  // The details are checked only for items that are found; the loop before has already required
  // both names to be present.
  for (const Json& item : statement["result"]["items"]) {
    if (item["label"] == "PUT_BOX") {
      EXPECT_EQ(item["detail"], "command PUT_BOX(integer, integer, integer, integer, integer, integer, string, integer)");
    }
    if (item["label"] == "COUNT") {
      EXPECT_EQ(item["detail"], "integer variable");
    }
  }
  // After "<CTRL": the Ctrl keys only.
  const std::vector<std::string> keys = labels(client.at("textDocument/completion", 15, 14));
  EXPECT_TRUE(has(keys, "CTRLF2"));
  EXPECT_TRUE(has(keys, "CTRLHOME"));
  for (const std::string& key : keys) EXPECT_TRUE(key.starts_with("CTRL")) << key;
  // After the macro's name: the header options; after FROM the modes.
  const std::vector<std::string> header = labels(client.at("textDocument/completion", 14, 12));
  for (const char* name : {"TO", "FROM", "TRANS", "HIDDEN"}) EXPECT_TRUE(has(header, name)) << name;
  // Column 28 is the start of EDIT, so none of its letters stand before the cursor and a mode of
  // another name is offered too.
  const std::vector<std::string> modes = labels(client.at("textDocument/completion", 2, 28));
  EXPECT_TRUE(has(modes, "DOS_SHELL")) << testing::PrintToString(modes);
}

TEST(LspSignatureHelp, MarksTheActiveArgument) {
  Client client;
  client.initialize();
  client.open(kSource);
  // Column 19 lies between the 3 and its comma. Two commas come before it in the call, so the
  // active argument is the third, counted from zero as 2.
  const Json help = client.at("textDocument/signatureHelp", 6, 19)["result"];
  EXPECT_EQ(help["activeParameter"], 2);
  EXPECT_NE(help["signatures"][0]["label"].get<std::string>().find("PUT_BOX("), std::string::npos);
  EXPECT_EQ(help["signatures"][0]["parameters"].size(), 8u);
  // Right after the opening parenthesis the first argument is active; the next line asks on "++
  // COUNT", which is in no call, and gets null.
  EXPECT_EQ(client.at("textDocument/signatureHelp", 12, 12)["result"]["activeParameter"], 0);
  EXPECT_TRUE(client.at("textDocument/signatureHelp", 7, 4)["result"].is_null());
}

TEST(LspNavigation, DefinitionAndReferencesOfLabelsAndVariables) {
  Client client;
  client.initialize();
  client.open(kSource);
  EXPECT_EQ(client.at("textDocument/definition", 10, 23)["result"]["range"], range(11, 0, 5));
  EXPECT_EQ(client.at("textDocument/definition", 12, 14)["result"]["range"], range(3, 10, 15));
  // PUT_BOX is a built-in command, so the document has no definition to jump to.
  EXPECT_TRUE(client.at("textDocument/definition", 6, 6)["result"].is_null());
  const Json refs = client.request("textDocument/references", {{"textDocument", {{"uri", kUri}}},
                                                               {"position", {{"line", 4}, {"character", 3}}},
                                                               {"context", {{"includeDeclaration", true}}}});
  EXPECT_EQ(refs["result"].size(), 5u) << refs.dump();
  const Json without = client.request("textDocument/references", {{"textDocument", {{"uri", kUri}}},
                                                                  {"position", {{"line", 11}, {"character", 1}}},
                                                                  {"context", {{"includeDeclaration", false}}}});
  ASSERT_EQ(without["result"].size(), 1u);
  EXPECT_EQ(without["result"][0]["range"], range(10, 22, 27));
}

TEST(LspStructure, SymbolsAndFoldingRanges) {
  Client client;
  client.initialize();
  client.open(kSource);
  const Json symbols = client.request("textDocument/documentSymbol", {{"textDocument", {{"uri", kUri}}}})["result"];
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0]["name"], "EDITS");
  EXPECT_EQ(symbols[0]["detail"], "TO <ALTT>");
  EXPECT_EQ(symbols[0]["range"]["start"]["line"], 2);
  EXPECT_EQ(symbols[0]["range"]["end"]["line"], 13);
  std::vector<std::string> children;
  for (const Json& child : symbols[0]["children"]) children.push_back(child["name"]);
  // The order is part of the check: AGAIN comes before COUNT, although COUNT is declared first in
  // the source.
  EXPECT_EQ(children, (std::vector<std::string>{"AGAIN", "COUNT"}));
  const Json folds = client.request("textDocument/foldingRange", {{"textDocument", {{"uri", kUri}}}})["result"];
  std::vector<std::pair<int, int>> lines;
  for (const Json& fold : folds) lines.emplace_back(fold["startLine"], fold["endLine"]);
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::pair<int, int>>{{0, 1}, {2, 13}, {5, 8}}));
}

TEST(LspBadInput, PositionsOutsideTheDocumentStandAtItsEdges) {
  Client client;
  client.initialize();
  client.open(kSource);
  for (const char* method : {"textDocument/hover", "textDocument/completion", "textDocument/signatureHelp",
                             "textDocument/definition", "textDocument/references"}) {
    // 4000000000 fits in 32 unsigned bits but not in 32 signed ones. The last two pairs are the
    // nearest edges: the end of the last line, and the empty line after its newline.
    for (const auto& [line, character] : std::vector<std::pair<std::uint32_t, std::uint32_t>>{
             {0, 4000000000u}, {4000000000u, 0}, {4000000000u, 4000000000u}, {13, 10}, {14, 0}}) {
      EXPECT_FALSE(client.at(method, line, character).contains("error")) << method << " " << line << ":" << character;
    }
  }
  // A change whose range lies past the end appends; one reversed is taken in order.
  const std::vector<Json> published = client.notify(
      "textDocument/didChange",
      {{"textDocument", {{"uri", kUri}, {"version", 2}}},
       {"contentChanges", {{{"range", range(900, 5, 9)}, {"text", "$MACRO X;\n"}},
                           {{"range", {{"start", {{"line", 3}, {"character", 9}}}, {"end", {{"line", 3}, {"character", 2}}}}}, {"text", ""}}}}});
  ASSERT_EQ(published.size(), 1u);
  EXPECT_FALSE(published[0]["params"]["diagnostics"].empty());
}

TEST(LspBadInput, ALargeDocumentIsCheckedWhole) {
  Client client;
  client.initialize();
  // About 50 MB of macros of one name, so a warning for each, and at the
  // end one with an error: it is published among the first.
  const std::string macro = "$MACRO M;\n  DEF_INT(N);\n  N := 1;\n  GOTO_LINE(N);\nEND_MACRO;\n";
  std::string text;
  text.reserve(std::size_t{50} << 20);
  while (text.size() < (std::size_t{50} << 20)) text += macro;
  // Counted before LAST is added, so it is also the zero-based line on which LAST begins.
  const std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  text += "$MACRO LAST;\n  BEEP\nEND_MACRO;\n";
  std::string framed = frame(Json{{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                                  {"params", {{"textDocument", {{"uri", kUri}, {"version", 1}, {"text", text}}}}}}
                                 .dump());
  std::string answered;
  // Goes through receive() in pieces of 64 KiB, so the frame has to be put together from hundreds
  // of chunks; substr shortens the last piece by itself.
  for (std::size_t at = 0; at < framed.size(); at += 65536) answered += client.server.receive(std::string_view(framed).substr(at, 65536));
  const std::size_t body = answered.find("\r\n\r\n");
  ASSERT_NE(body, std::string::npos);
  // Everything after the first blank line is parsed as one body, so a second message behind it
  // would make the parse fail.
  const Json published = Json::parse(answered.substr(body + 4));
  // There are far more warnings than the limit, so the list must be cut to exactly
  // kDiagnosticsMax, and the error from the very end of the text must still be in it.
  EXPECT_EQ(published["params"]["diagnostics"].size(), kDiagnosticsMax);
  bool last = false;
  for (const Json& d : published["params"]["diagnostics"]) {
    // BEEP stands on line lines + 1 without its ';', so the error is reported at the next word,
    // END_MACRO, one line further down. The warnings have strings as codes and never equal 4.
    if (d["code"] == 4) last = d["range"]["start"]["line"] == lines + 2;  // at END_MACRO
  }
  EXPECT_TRUE(last) << published.dump().substr(0, 2000);
}

}  // namespace
}  // namespace quorc::lsp
