// The check pipeline's scenario fixture: the usual archive of a program, a
// description and an unwanted file, the program lines the pipeline runs for
// it, and looks at what was filed.
#pragma once

#include <string>

#include "check/pipeline_fixture.h"

namespace checktest {

inline constexpr char kUnpackLine[] = "*Q*Z*X PKUNZIP.EXE -O C:\\UPLOAD.1\\TEST.ZIP C:\\UPTEST.1\\";
inline constexpr char kScan1Line[] = "*Q*Z*X SCAN1.EXE C:\\UPTEST.1\\*.*  /NOMEM";
inline constexpr char kScan2Line[] = "*Q*Z*X SCAN2.EXE C:\\UPTEST.1\\*.*  -ALL";
// The packer writes a fresh archive in the node's pack directory, moved to
// TEST.ZIP afterwards.
inline constexpr char kPackLine[] =
    "*Q*Z*X PKZIP.EXE -ex C:\\FILES\\NEW\\~SP00001\\UPLOAD c:\\uptest.1\\????????.???";
// The banner goes into that archive before it is moved.
inline constexpr char kBannerLine[] =
    "*Q*Z*X PKZIP.EXE  C:\\FILES\\NEW\\~SP00001\\UPLOAD.ZIP -z<C:\\UPSIEVE\\BANNER.TXT";
inline constexpr char kPurgeLine[] = "*Q*Z*X PURG_SIV.EXE C:\\UPTEST.1\\ /p /n /v";

class CheckPipelineTest : public PipelineTest {
 protected:
  CheckPipelineTest() {
    tools.archive = {{"PROG.EXE", "MZ program"},
                     {"FILE_ID.DIZ", "Line one\r\n indented two\r\n"},
                     {"ADVERT.TXT", "buy now"}};
  }
  std::string FilesBbs() const { return s.ReadFile("C:\\FILES\\NEW\\FILES.BBS"); }
  bool NothingFiled() const {
    return !s.Exists("C:\\FILES\\NEW\\FILES.BBS") && !s.Exists("C:\\FILES\\NEW\\FILES.PVT") &&
           s.host.user.uploads == 0 && s.host.user.uploadKb == 0;
  }
};

}  // namespace checktest
