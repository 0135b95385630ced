#ifndef FEEDBRIDGE_SETTING_REQUEST_H_
#define FEEDBRIDGE_SETTING_REQUEST_H_

#include <string>

namespace feedbridge {

// What one action is asked to do, handed to it by the dispatcher: the
// exports and imports take their date, path and farm code from here alone,
// never from the process-wide values, so that each can be called (and
// tested) on its own. Every action still uses the process-wide database
// engine, and check also reads the settings.
struct Request {
  std::string date;      // the working date, as typed or today
  std::string path;      // the exchange file: written by an export, read by an import
  std::string farmCode;  // the farm code of the settings; only the exports use it
};

}  // namespace feedbridge

#endif  // FEEDBRIDGE_SETTING_REQUEST_H_
