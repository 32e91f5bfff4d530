/*
 * Builds the interpreter's error texts and raises them. A caller picks a text from msg and hands
 * it to Fail, with the token, name or number to show where the text holds a %s; Fail fills that in
 * and throws, so control leaves through the exception.
 */
#include "script/messages.h"

#include "script/script_error.h"
#include "text/sjis_literal.h"

namespace tovi::script {

// Ends in a throw on every path, and value-returning callers such as NumericEvaluator::Factor rely
// on that to finish without a return. The text is copied first because the msg functions hand out
// const references.
void Fail(const std::string& format, const std::string& argument) {
  std::string message = format;
  // Searching bytes is sound in Shift_JIS: a second byte is 0x40 or above and '%' is 0x25. One %s
  // is replaced, so a "%s" inside the argument stays as it is; without a placeholder the argument
  // is dropped.
  const auto at = message.find("%s");
  if (at != std::string::npos) message.replace(at, 2, argument);
  throw ScriptError(message);
}

namespace msg {

const std::string& SyntaxError() { return Sjis("文法エラーです[%s]"); }
const std::string& NoRightParen() { return Sjis("右括弧がありません"); }
const std::string& WrongVarType() { return Sjis("変数の型が違います[%s]"); }
const std::string& WrongResultType() { return Sjis("関数の戻り値の型が違います[%s]"); }
const std::string& Undefined() { return Sjis("変数または関数は定義されていません[%s]"); }
const std::string& UnknownBuiltinFunc() { return Sjis("未宣言の組み込み関数です[%s]"); }
const std::string& UnknownBuiltinProc() { return Sjis("未宣言の組み込み手続きです[%s]"); }
const std::string& ReadOnly() { return Sjis("読取専用オブジェクトには代入できません[%s]"); }
const std::string& BadExpression() { return Sjis("式が不正です[%s]"); }
const std::string& NoEnd() { return Sjis("endがありません[%s]"); }
const std::string& NoOf() { return Sjis("ofがありません[%s]"); }
const std::string& DuplicateVar() { return Sjis("変数/定数名の重複定義[%s]"); }
const std::string& DuplicateParam() { return Sjis("仮引数名の重複定義[%s]"); }
const std::string& DuplicateRoutine() { return Sjis("手続き/関数の重複宣言[%s]"); }
const std::string& BadDeclaration() { return Sjis("定義エラーです"); }
const std::string& Interrupted() { return Sjis("実行を中断しました"); }
const std::string& DivisionByZero() { return Sjis("0で除算しました"); }
const std::string& FloatOverflow() { return Sjis("浮動小数点数のオーバーフローです"); }
// Raised for 0.0 / 0.0; a nonzero Real over zero gives DivisionByZero.
const std::string& FloatInvalid() { return Sjis("浮動小数点数の演算が不正です"); }
const std::string& IntegerRange() { return Sjis("整数の範囲を超えています"); }
const std::string& BadCharCode() { return Sjis("文字コードが不正です[%s]"); }
const std::string& TooDeep() { return Sjis("入れ子が深すぎます"); }
const std::string& AlreadyRunning() { return Sjis("スクリプトは既に実行中です"); }
const std::string& HostError() { return Sjis("ホストの処理がエラーを返しました[%s]"); }
const std::string& TimeLimit() {
  return Sjis("実行時間の制限(%s秒)を超えたのでスクリプトを止めました");
}
const std::string& TooLong() { return Sjis("文字列が制限(%sバイト)を超えました"); }
const std::string& OutOfMemory() { return Sjis("メモリが足りません"); }

}  // namespace msg
}  // namespace tovi::script
