#pragma once
// Every message the interpreter raises, in Shift_JIS (converted once from the source literals).

#include <string>

namespace tovi::script::msg {

const std::string& SyntaxError();        // 文法エラーです[%s]
const std::string& NoRightParen();       // 右括弧がありません
const std::string& WrongVarType();       // 変数の型が違います[%s]
const std::string& WrongResultType();    // 関数の戻り値の型が違います[%s]
const std::string& Undefined();          // 変数または関数は定義されていません[%s]
const std::string& UnknownBuiltinFunc(); // 未宣言の組み込み関数です[%s]
const std::string& UnknownBuiltinProc(); // 未宣言の組み込み手続きです[%s]
const std::string& ReadOnly();           // 読取専用オブジェクトには代入できません[%s]
const std::string& BadExpression();      // 式が不正です[%s]
const std::string& NoEnd();              // endがありません[%s]
const std::string& NoOf();               // ofがありません[%s]
const std::string& DuplicateVar();       // 変数/定数名の重複定義[%s]
const std::string& DuplicateParam();     // 仮引数名の重複定義[%s]
const std::string& DuplicateRoutine();   // 手続き/関数の重複宣言[%s]
const std::string& BadDeclaration();     // 定義エラーです
const std::string& Interrupted();        // 実行を中断しました
// Messages of this implementation's own choosing.
const std::string& DivisionByZero();
const std::string& FloatOverflow();
const std::string& FloatInvalid();
const std::string& IntegerRange();
const std::string& BadCharCode();        // %s: the character code token
const std::string& TooDeep();
const std::string& AlreadyRunning();
const std::string& HostError();          // %s: the error code, when no ErrorProc is assigned
const std::string& TimeLimit();          // %s: the limit in seconds
const std::string& TooLong();            // %s: the limit in bytes
const std::string& OutOfMemory();

}  // namespace tovi::script::msg
