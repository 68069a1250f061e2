/*
 * Words the causes of compile errors as an Explanation: a message and, where they help, a place to
 * point at, a text to insert and notes. The public functions return it empty when
 * explaining(p.diag) is false, before any search for a cause. Where several causes are possible,
 * the specific ones are tried first and the first that fits wins; a name that nothing else
 * explains is compared with the language tables and the declared variables. The functions read the
 * parser's stacks of calls, parentheses and blocks, so they must be called while these still stand
 * as they did at the error.
 */
#include "parse/explain.hpp"

#include <array>
#include <cstdint>
#include <limits>

#include "codegen/variables.hpp"
#include "lang/commands.hpp"
#include "lang/functions.hpp"
#include "lang/keys.hpp"
#include "lang/literals.hpp"
#include "lang/sysvars.hpp"
#include "lang/tokens.hpp"
#include "parse/parser.hpp"
#include "text/suggest.hpp"
#include "text/text.hpp"

namespace quorc {

namespace {


// The characters of the operators that are words of signs: written without
// blanks, they join their operands into one word.
constexpr std::string_view kOperatorSigns = "<>=:";

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string span_text(std::uint32_t line) { return "line " + decimal(line); }

// The argument types of a call as a reader writes them: "string, integer".
std::string argument_list(const ArgList& args) {
  std::string text;
  for (std::uint8_t i = 0; i < args.count; ++i) {
    if (i != 0) text += ", ";
    const ArgType arg = args.types[i];
    // An argument with a referenced type is marked as a variable, as in "string, integer
    // variable"; the others show only the type of their value.
    if (const std::optional<TypeCode> variable = referenced_type(arg)) {
      text += std::string(type_name(*variable)) + " variable";
    } else {
      text += type_name(value_type(arg));
    }
  }
  return text;
}

std::string arguments_taken(const CallContext& call) {
  const std::string count = decimal(call.args->count);
  return call.args->count == 1 ? "1 argument (" + argument_list(*call.args) + ")"
                              : count + " arguments (" + argument_list(*call.args) + ")";
}

// The token after the current one, read without a word to the console. The
// scanner moves on to it, which only a cause may do: the macro is given up.
std::string peek_next_token(Parser& p) {
  // The place and length of the current token are put back afterwards, so that the error still
  // points at the token it is about.
  const Position at = p.diag.position;
  const std::uint32_t length = p.diag.token_length;
  p.diag.quiet = true;
  std::string next;
  try {
    next_token(p.scan);
    next = std::string(p.scan.token);
  } catch (const CompileError&) {
    // A token that cannot be scanned counts as no token; its own error is dropped in favour of the
    // one being explained.
    next.clear();
  }
  // The catch falls through to here, so the console is turned on again after a failed scan as
  // well.
  p.diag.quiet = false;
  p.diag.position = at;
  p.diag.token_length = length;
  return next;
}

// "; did you mean 'X'?" for the nearest of the names, or nothing.
std::string did_you_mean(const NearestName& nearest) {
  const std::string meant = nearest.found();
  return meant.empty() ? std::string() : "; did you mean " + quoted(meant) + "?";
}

void consider_variables(const Parser& p, NearestName& nearest) {
  for (const Variable& variable : p.code.tables.variables) nearest.consider(variable.name);
}

// A word of signs joined to its operands, as `A<B`: the same with blanks.
std::string with_blanks(std::string_view token) {
  // For `A<=B`, `from` is 1 and `to` is 3, which gives `A <= B`. A token that begins with a sign
  // has no left operand and one that ends in signs has no right one, so both give nothing. Only
  // the first run of signs is set apart.
  const std::size_t from = token.find_first_of(kOperatorSigns);
  if (from == std::string_view::npos || from == 0) return {};
  const std::size_t to = token.find_first_not_of(kOperatorSigns, from);
  if (to == std::string_view::npos) return {};
  return std::string(token.substr(0, from)) + " " + std::string(token.substr(from, to - from)) + " " +
         std::string(token.substr(to));
}

// What a token that is no name says of itself, wherever it stands; empty
// when it looks like a name.
std::string token_cause(std::string_view token) {
  // Tested before the operator signs, so that a sign inside a double-quoted string is not taken
  // for an operator. Both `"abc"` and an unclosed `"abc` are shown with abc in single quotes; the
  // size test keeps a lone quote from counting as its own closing one.
  if (token.starts_with('"')) {
    return "strings take single quotes: " + std::string(1, kStringQuote) +
           std::string(token.substr(1, token.size() > 1 && token.back() == '"' ? token.size() - 2 : token.size() - 1)) +
           std::string(1, kStringQuote);
  }
  if (const std::string spaced = with_blanks(token); !spaced.empty()) {
    return "operators need blanks around them: " + quoted(spaced);
  }
  if (!token.empty() && token.front() >= '0' && token.front() <= '9' &&
      token.find_first_not_of("0123456789") == std::string_view::npos) {
    return "integer out of range (largest " + decimal(static_cast<unsigned long>(std::numeric_limits<std::int32_t>::max())) + ")";
  }
  return {};
}

// The call whose argument the expression in hand is, if any.
const CallContext* argument_call(const Parser& p) {
  // The innermost call is last on the stack. It counts only while its level equals the current
  // nesting, so an expression nested deeper inside an argument gives null. The pointer leads into
  // the stack and must not be kept once that changes.
  if (p.macro.calls.empty()) return nullptr;
  const CallContext& call = p.macro.calls.back();
  return call.level == p.macro.expression_nesting ? &call : nullptr;
}

}  // namespace

// `end` is the token that would have closed the expression, and operand_end is where its last
// operand stopped. Together with the token found they decide the cause: an unclosed string, a
// wrong number of arguments, an open parenthesis, a missing semicolon, then what the token says of
// itself, and last a general message.
Explanation explain_operator_expected(Parser& p, std::string_view end, Position operand_end) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  const Scanner& scan = p.scan;
  // Where the token before the current one ends: the brace of a comment
  // between them, or the operand.
  const Position previous_end = scan.after_comment == scan.diag.position ? scan.comment_end : operand_end;
  const std::string token(scan.token);
  // A string opened on a line before the statement's first cannot be this statement's fault, so it
  // is passed over.
  if (scan.open_string && scan.open_string->line >= p.macro.statement_start.line) {
    why.message = "missing closing quote: the string that begins here runs on past its line";
    why.where = Span{*scan.open_string, 1};
    return why;
  }
  if (const CallContext* call = argument_call(p)) {
    // A comma was due but the call was closed, so arguments are missing. The index counts from 0:
    // closing after the argument with index 1 means 2 given.
    if (token == ")" && end == ",") {
      why.message = std::string(call->name) + " takes " + arguments_taken(*call) + ", " + decimal(call->index + 1u) +
                    (call->index == 0 ? " given" : " given");
      return why;
    }
    // The last argument ends in a parenthesis, so a comma there means too many. The number given
    // is left out because the rest has not been read.
    if (token == "," && end == ")") {
      why.message = std::string(call->name) + " takes " + arguments_taken(*call) + ", more given";
      return why;
    }
  }
  // Inside a call's own argument the missing parenthesis would be the call's, not that of the
  // innermost recorded '(', so that case is left to the messages below.
  if (end == ")" && !p.macro.parens.empty() && argument_call(p) == nullptr) {
    const Span open = p.macro.parens.back();
    why.message = "')' expected to close the '(' at column " + decimal(open.start.column) + ", found " + quoted(token);
    why.where = Span{previous_end, 1};
    why.insert = ")";
    why.notes.push_back({open, "the '(' opened here"});
    return why;
  }
  if (scan.diag.position.line > previous_end.line && end == ";") {
    why.message = "';' expected at the end of " + span_text(previous_end.line);
    why.where = Span{previous_end, 1};
    why.insert = ";";
    return why;
  }
  if (const std::string cause = token_cause(token); !cause.empty()) {
    why.message = cause;
    return why;
  }
  why.message = "operator or " + quoted(end) + " expected, found " + quoted(token);
  return why;
}

Explanation explain_unknown_statement(Parser& p, std::string_view token_in) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  // A copy, because token_in may refer to the scanner's token, which peek_next_token replaces.
  const std::string token(token_in);
  // A new macro's directive inside this one means that its end was left out, so no similar name is
  // looked for.
  if (token == kMacroDirective) {
    why.message = std::string(keyword::end_macro) + " missing: macro " + p.code.header.name + " runs into the next " +
                  std::string(kMacroDirective);
    why.notes.push_back({p.macro.start, "macro " + p.code.header.name + " begins here"});
    return why;
  }
  if (const std::string cause = token_cause(token); !cause.empty()) {
    why.message = cause;
    return why;
  }
  NearestName nearest{token};
  for (const std::string_view word : keyword::statement_words) nearest.consider(word);
  for (const CommandRow& row : kCommandTable) nearest.consider(row.name);
  for (const SysVarRow& row : kSysVarTable) nearest.consider(row.name);
  consider_variables(p, nearest);
  const std::string meant = did_you_mean(nearest);
  // The peek comes last because it moves the scanner on. An unknown word before `:=` is taken for
  // an undeclared variable, any other for a misspelt name.
  if (peek_next_token(p) == keyword::assign) {
    why.message = quoted(token) + " is not declared (DEF_INT, DEF_STR, DEF_REAL or DEF_CHAR declares a variable)" + meant;
  } else {
    why.message = "unknown name " + quoted(token) + meant;
  }
  return why;
}

Explanation explain_unknown_operand(Parser& p, std::string_view token) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  if (const std::string cause = token_cause(token); !cause.empty()) {
    why.message = cause;
    return why;
  }
  // Functions, system variables and declared variables are compared; commands and statement words
  // are not offered for a value.
  NearestName nearest{token};
  for (const FunctionRow& row : kFunctionTable) nearest.consider(row.name);
  for (const SysVarRow& row : kSysVarTable) nearest.consider(row.name);
  consider_variables(p, nearest);
  why.message = "unknown name " + quoted(token) + " where a value is needed" + did_you_mean(nearest);
  return why;
}

Explanation explain_argument_type(Parser& p, TypeCode wanted, TypeCode found) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  const std::string expected = "expected " + std::string(type_name(wanted)) + ", found " + std::string(type_name(found));
  // Outside a call there is no argument to number, so only the two types are named.
  if (p.macro.calls.empty()) {
    why.message = expected;
    return why;
  }
  const CallContext& call = p.macro.calls.back();
  // The index counts from 0, so index 1 reads "argument 2 of", followed by the call's full list of
  // types.
  why.message = "argument " + decimal(call.index + 1u) + " of " + std::string(call.name) + ": " + expected + " (" +
                std::string(call.name) + " takes " + argument_list(*call.args) + ")";
  return why;
}

// `target` has to be saved before the value is compiled, as compile_assignment_tail does, because
// by now the scanner has moved past the assigned name.
Explanation explain_assigned_type(Parser& p, std::string_view target, TypeCode wanted, TypeCode found) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  why.message = quoted(target) + " takes a " + std::string(type_name(wanted)) + ", the value is a " +
                std::string(type_name(found));
  return why;
}

Explanation explain_condition_type(Parser& p, std::string_view keyword_text, TypeCode found) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  why.message = "the condition of " + std::string(keyword_text) + " must be an integer, found " +
                std::string(type_name(found));
  return why;
}

Explanation explain_operand_types(Parser& p, const OperatorRow& op, TypeCode left, TypeCode right) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  why.message = "the operands of " + quoted(op.name) + " must be of one type: " + std::string(type_name(left)) +
                " and " + std::string(type_name(right));
  return why;
}

Explanation explain_open_blocks(Parser& p) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  const std::uint16_t open = p.macro.nest_depth;
  why.message = "END expected: " + decimal(open) + (open == 1 ? " block is" : " blocks are") + " still open at " +
                std::string(keyword::end_macro);
  // Innermost block first. Entries start at 1, because open_block raises the depth before it fills
  // one, and stopping at 1 keeps the unsigned level from wrapping. An else branch shows the place
  // of its ELSE, which replaced that of the IF.
  for (std::uint16_t level = open; level >= 1; --level) {
    const NestEntry& entry = p.macro.nest_stack[level];
    const std::string_view opened = entry.kind == BlockKind::while_block ? keyword::while_loop
                                    : entry.kind == BlockKind::if_block  ? keyword::if_block
                                                                         : keyword::else_branch;
    why.notes.push_back({entry.opened, "the " + std::string(opened) + " on " + span_text(entry.opened.start.line) +
                                           " is still open"});
  }
  return why;
}

Explanation explain_unknown_key(Parser& p, std::string_view name, Span where) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  // Set before the early return, so that a source that ends too soon is also pointed at.
  why.where = where;
  if (name == std::string_view(&kEndOfSource, 1)) {
    why.message = "the source ends where a key is needed";
    return why;
  }
  const std::string written = upcased(name);
  NearestName nearest{written};
  for (const KeyRow& row : kKeyTable) {
    for (const Combination combination : {Combination::plain, Combination::shift, Combination::ctrl, Combination::alt}) {
      // A zero key code stands for no key, so combinations that a key does not have are never
      // suggested.
      if (key_code(row, combination) == KeyCode{}) continue;
      std::string full(row.name);
      // The name is compared with its prefix, as it would be written; a combination without a row
      // in kKeyPrefixes keeps the bare name.
      for (const KeyPrefix& prefix : kKeyPrefixes) {
        if (prefix.combination == combination) full = std::string(prefix.text) + full;
      }
      nearest.consider(full);
    }
  }
  why.message = "no key " + quoted("<" + written + ">");
  if (const std::string meant = nearest.found(); !meant.empty()) why.message += "; did you mean " + quoted("<" + meant + ">") + "?";
  why.where = where;
  return why;
}

Explanation explain_not_bindable(Parser& p, std::string_view token) {
  Explanation why;
  if (!explaining(p.diag)) return why;
  // compile_command_number asks only after the token failed as a simple command, so a name found
  // here exists but is of a kind that cannot be bound; the way round is named instead of a similar
  // spelling.
  if (find_command(token) != nullptr || find_function(name_key(token)) != nullptr) {
    why.message = quoted(token) + " cannot be bound by " + std::string(keyword::cmd_to_key) +
                  ", which takes only the simple commands; bind a macro that runs it with " +
                  std::string(keyword::macro_to_key);
    return why;
  }
  NearestName nearest{token};
  for (const CommandRow& row : kCommandTable) {
    // Other commands would be refused again, so they are not suggested.
    if (row.kind == CommandKind::simple) nearest.consider(row.name);
  }
  why.message = quoted(token) + " is no editor command" + did_you_mean(nearest);
  return why;
}

Explanation explain_command_not_called(Parser& p, std::string_view command) {
  Explanation why;
  // Slot 0 means that no variable has this name; then there is no clash to explain and the result
  // stays empty.
  if (!explaining(p.diag) || find_variable(p.code, command).slot == 0) return why;
  why.message = quoted(command) + " is an editor command, which wins over the variable of that name: the variable "
                "can never be assigned";
  // The command's name opens the statement, so the mark covers its length from there, wherever the
  // scanner is now.
  why.where = Span{p.macro.statement_start, static_cast<std::uint32_t>(command.size())};
  return why;
}

}  // namespace quorc
