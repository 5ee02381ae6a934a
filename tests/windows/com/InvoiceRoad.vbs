' A VBScript host of Communication.v3.Communicator, run by cscript against the
' local service simulator: a token exchange, a submission of one invoice with
' Array("CREATE") and Array(document), the errors a script catches with
' On Error Resume Next, and the digest helpers.
' Arguments: login password taxNumber signKey exchangeKey. The configuration
' file is the one of the current folder. Prints one line per check; the exit
' status is the number of failed checks.
Option Explicit

Dim failures : failures = 0

Sub Check(condition, what)
  If condition Then
    WScript.Echo "ok: " & what
  Else
    WScript.Echo "FAILED: " & what
    failures = failures + 1
  End If
End Sub

' The text of the first element of that local name, whatever its prefix.
Function ElementText(xml, name)
  Dim pattern, matches
  Set pattern = New RegExp
  pattern.Pattern = "<([A-Za-z0-9]+:)?" & name & "(\s[^>]*)?>([^<]*)</"
  Set matches = pattern.Execute(xml)
  If matches.Count > 0 Then
    ElementText = matches(0).SubMatches(2)
  Else
    ElementText = ""
  End If
End Function

Dim login, password, taxNumber, signKey, exchangeKey
login = WScript.Arguments(0)
password = WScript.Arguments(1)
taxNumber = WScript.Arguments(2)
signKey = WScript.Arguments(3)
exchangeKey = WScript.Arguments(4)

'  Request identifiers unique to this run: the service refuses one it has seen.
Randomize
Dim run : run = "_" & CStr(Int(Rnd * 1000000000))

Dim communicator
Set communicator = CreateObject("Communication.v3.Communicator")

' Null is a missing softwareId: the configured one is sent.
Dim token, exchangeToken
token = communicator.TokenExchangeOperation("VBS_T1" & run, login, password, taxNumber, signKey, exchangeKey, Null)
exchangeToken = ElementText(token, "decodedExchangeToken")
Check Len(exchangeToken) > 0, "the token exchange gives the decrypted token"

' (wine's VBScript has no ChrW: the C++ host checks texts beyond the code page.)
Dim document
document = "<InvoiceData xmlns=""http://schemas.nav.gov.hu/OSA/3.0/data"">" & _
           "<invoiceNumber>VBS-0001</invoiceNumber></InvoiceData>"

Dim submission
submission = communicator.ManageInvoiceOperation("VBS_M1" & run, login, password, taxNumber, signKey, "", _
                                                 exchangeToken, Array("CREATE"), Array(document), Null)
Check ElementText(submission, "funcCode") = "OK", "the submission is answered OK"
Check Len(ElementText(submission, "transactionId")) > 0, "the submission names its transaction"

Dim status
status = communicator.QueryInvoiceStatusOperation("VBS_S1" & run, login, password, taxNumber, signKey, "", _
                                                  ElementText(submission, "transactionId"), False, Null)
Check ElementText(status, "funcCode") = "OK", "the status query is answered OK"

Check communicator.GenerateSHA3_512Hash("abc") = _
      "B751850B1A57168A5693CD924B6B096E08F621827444F70D884F5D0240D2712E10E116E9192AF3C91A7EC57647E3934057340B4CF408D5A56592F8274EEC53F0", _
      "GenerateSHA3_512Hash of abc"
Check Left(communicator.GenerateSHA512Hash(Null), 16) = "CF83E1357EEFB8BD", _
      "GenerateSHA512Hash of Null digests the empty text"

' Errors raised before anything is sent reach the script as Err.
On Error Resume Next
Dim refused
refused = communicator.ManageInvoiceOperation("VBS_M2" & run, login, password, taxNumber, signKey, "", _
                                              exchangeToken, Array("create"), Array(document), Null)
Check Err.Number = &H80070057, "an operation text naming no member raises E_INVALIDARG (" & Hex(Err.Number) & ")"
Check InStr(Err.Description, "create") > 0, "Err.Description tells why: " & Err.Description
Err.Clear

refused = communicator.ManageInvoiceOperation("VBS_M3" & run, login, password, taxNumber, signKey, "", _
                                              exchangeToken, Array(1), Array(document), Null)
Check Err.Number = 13, "an operation list holding a number is a type mismatch (" & Err.Number & ")"
Err.Clear

refused = communicator.ManageInvoiceOperation("VBS_M4" & run, login, password, taxNumber, signKey, "", _
                                              exchangeToken, "CREATE", Array(document), Null)
Check Err.Number = 13, "an operation list that is no array is a type mismatch (" & Err.Number & ")"
Err.Clear

refused = communicator.GenerateSHA512Hash("a", "b")
Check Err.Number = 450, "a wrong number of arguments raises error 450 (" & Err.Number & ")"
Err.Clear
On Error GoTo 0

WScript.Quit failures
