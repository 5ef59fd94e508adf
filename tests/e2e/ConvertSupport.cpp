#include "e2e/ConvertSupport.h"

#include <exception>

#include "entry/vlPDFConverter.h"

namespace vltest {

std::string ConvertPdf(const std::string& pdf, const std::string& rtf, const std::string& range,
                       const std::string& password, std::vector<std::string>* warnings) {
  try {
    TvlPDFConverter converter;
    converter.SetInputFileName(pdf);
    converter.SetOutputFileName(rtf);
    converter.OutputSettings().PageRange = range;
    if (!password.empty())
      converter.SetOnNeedPassword([password](TObject*, AnsiString& p) { p = password; });
    if (warnings)
      converter.SetOnWarning([warnings](TObject*, TvlWarningEventArgs& w) {
        warnings->push_back(std::string(TvlWarningEventArgs::KindText(w.Kind)) + ", page " +
                            std::to_string(w.PageNumber) + ": " + w.Detail);
      });
    converter.Convert();
    return "";
  } catch (const std::exception& e) {
    const std::string message = e.what();
    return message.empty() ? "conversion failed" : message;
  }
}

}  // namespace vltest
