// The application layer: command line, front-ends, the automation driver.
namespace spa {}
