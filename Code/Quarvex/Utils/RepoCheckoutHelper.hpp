#pragma once
#include <optional>
#include <string>

namespace quarvex {

// The branch-analysis type chosen with setupApi and the branch that the branch analysis picks
// with it; checks that branch out in the local clone before it is analysed.
class RepoCheckoutHelper {
 public:
  static RepoCheckoutHelper& get_instance();
  RepoCheckoutHelper();  // a second direct construction throws SingletonError
  RepoCheckoutHelper(const RepoCheckoutHelper&) = delete;
  RepoCheckoutHelper& operator=(const RepoCheckoutHelper&) = delete;

  void set_branch_analysis_type(const std::string& analysis_type) { branch_analysis_type_ = analysis_type; }
  const std::string& get_selected_branch_analysis_type() const { return branch_analysis_type_; }
  // The name as the branch listing delivers it ('#' written as "%23"); nullopt unsets it.
  void set_brach_to_analyse(const std::optional<std::string>& branch_name) { branch_name_ = branch_name; }
  const std::optional<std::string>& get_selected_branch_name() const { return branch_name_; }

  // Runs `git checkout NAME --` in `path` with the real name ("%23" back to '#') and waits for it.
  // Nothing happens for an empty path, an unset or empty name, or a name beginning with '-'
  // (it could only be read as an option). The exit status is not examined.
  void checkout_branch_on_patch(const std::string& path) const;

 private:
  std::optional<std::string> branch_name_ = "master";
  std::string branch_analysis_type_ = "default";
};

// "%23" written back as '#': the name git knows.
std::string real_branch_name(const std::string& stored_name);

}  // namespace quarvex
