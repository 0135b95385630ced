/*
 * Defines the shared run values, all empty until start-up sets them.
 */
#include "app/process_values.h"

namespace feedbridge {

std::string strMethod;
std::string strDate;
std::string strOutFilePath;
std::string FarmCode;

}  // namespace feedbridge
