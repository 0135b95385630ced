#ifndef FEEDBRIDGE_APP_PROCESS_VALUES_H_
#define FEEDBRIDGE_APP_PROCESS_VALUES_H_

#include <string>

namespace feedbridge {

// The run's process-wide values. The front end sets them during start-up;
// from the action's start on they do not change.
extern std::string strMethod;       // action name, lower case
extern std::string strDate;         // working date, as typed or today
extern std::string strOutFilePath;  // exchange file path
extern std::string FarmCode;        // farm code from the settings

}  // namespace feedbridge

#endif  // FEEDBRIDGE_APP_PROCESS_VALUES_H_
