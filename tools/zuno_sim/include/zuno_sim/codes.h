// Reply codes of the simulated print service.
//
// Every reply carries an integer `code`; 0 is success. The simulator answers with the codes
// below, each for one well-defined refusal, so that tests can tell the refusals apart.
#pragma once

namespace zuno_sim::code {

inline constexpr int ok = 0;

// Request envelope.
inline constexpr int envelopeInvalid = 601;     // "taskid", "printerid", "funcname" or "params" missing or of the wrong JSON type
inline constexpr int bodyNotJson = 602;         // the body is not JSON text of an object
inline constexpr int methodNotPost = 604;       // an HTTP method other than POST on the root
inline constexpr int paramsInvalid = 607;       // a parameter missing or of the wrong JSON type, or an unknown enum text
inline constexpr int unknownFunction = 608;     // "funcname" names no operation of the service

// Task state carried in the "custom" member of "GetProcess".
inline constexpr int downloadRunning = 702;
inline constexpr int downloadFailed = 706;
inline constexpr int fileEmpty = 707;           // "FileDownLoad" of an empty file
inline constexpr int spaceNotEnough = 710;      // "checkspace" 1 and the file exceeds the device's free space
inline constexpr int fileDataError = 711;       // certificate bytes that are not a PEM block

inline constexpr int alreadyOpen = 715;         // "PrinterOpen" of an open device; msg "ERROR_ALREADY_EXIST", the open printer id
inline constexpr int notFound = 716;            // the device has no such key, value or action; "GetProcess" without a task
inline constexpr int lengthError = 731;         // "WriteData" `num` differs from the byte count; a key command's length byte differs
inline constexpr int timeout = 733;             // "BroadcastRecv" datatype 0 with no answer pending
inline constexpr int writeRefused = 734;        // a read-only value, or a key while the parameter area is locked
inline constexpr int commandMalformed = 742;    // a parameter command without its frame (quotes, CR LF, key fields)

inline constexpr int invalidParams = -1;        // a parameter of the right type with an unusable value
inline constexpr int invalidModelType = -3;     // "PrinterOpen" `model` neither "ANY" nor the device's model
inline constexpr int unknownVerb = -4;          // a parameter command verb the device does not know
inline constexpr int openFileError = -20;       // "FileDownLoad" `path` that is not a readable file
inline constexpr int invalidHexData = -30;      // hexadecimal text with a token that is not one or two hex digits
inline constexpr int invalidHandle = -308;      // a printer id that is not open at the service
inline constexpr int openFail = -311;           // no serial port or network device answers at that address
inline constexpr int noDataRead = -332;         // the device gave no answer
inline constexpr int invalidBaud = -351;
inline constexpr int invalidParity = -353;
inline constexpr int invalidStopBit = -355;
inline constexpr int invalidFlowCtrl = -356;
inline constexpr int connectAbort = -361;       // the device went away under an open printer id (restart, unplug)
inline constexpr int invalidUsbPath = -371;     // "PrinterOpen" of type "USB" with an empty `sn`
inline constexpr int usbNotFound = -372;        // "PrinterOpen" of a USB serial number that is not plugged in
inline constexpr int printerExists = -7115;     // only when scripted: the service reports the device as existing

}  // namespace zuno_sim::code
