// Creates a communicator from the configuration in the current folder and
// prints the SHA3-512 digest of "abc".
#include <iostream>
#include <string>

#include "communication/v3/Communicator.h"

int main() {
  const kelvo::Communication::v3::Communicator communicator;
  std::cout << communicator.GenerateSHA3_512Hash(std::string("abc")) << "\n";
  return 0;
}
