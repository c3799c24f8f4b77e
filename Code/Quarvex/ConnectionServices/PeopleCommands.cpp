#include "Quarvex/ConnectionServices/PeopleCommands.hpp"

#include <memory>
#include <optional>

#include "Quarvex/Analysers/GitLabAnalyser.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/gitinspectorRun.hpp"
#include "Quarvex/People/IdentitySources.hpp"
#include "Quarvex/People/PeopleDesk.hpp"
#include "Quarvex/Utils/Errors.hpp"
#include "Quarvex/Utils/JsonInput.hpp"
#include "Quarvex/Utils/TextFile.hpp"
#include "Quarvex/Utils/repoPathHandler.hpp"

namespace quarvex {
namespace {

using identities::DecisionScope;
using identities::PeopleDesk;
using identities::PeopleSources;

struct PeopleCommands {
  PeopleCommandServices services;
  PeopleDesk desk{"AnalysisResults/identities.json"};
  std::optional<std::int64_t> last_project;  // of the last get_identities, for decide_identity

  DecisionScope scope(std::int64_t project_id) const {
    return {ApiConnectionService::get_instance().gl_home_url(), "project", project_id};
  }

  struct Gathered {
    std::string project_name;
    PeopleSources sources;
  };

  // The project's log and the clones chosen for the single-project analysis.
  Gathered gather(std::int64_t project_id, bool with_blame) const {
    Json read = services.analyser().shaped_event_log(project_id, identities::event_log_shape(), "review its people");
    Gathered gathered{read["project_name"].get<std::string>(), {std::move(read["event_log"]), {}, std::nullopt}};
    const RepoPathHandler& folders = RepoPathHandler::get_instance();
    for (const auto& folder : {folders.get_git_path(), folders.get_wiki_path()}) {
      if (is_selected(folder)) gathered.sources.clone_folders.push_back(*folder);
    }
    if (with_blame && is_selected(folders.get_git_path())) {
      const auto report = services.git_report_folder() / (gitinspector_run::report_name(*folders.get_git_path()) + ".json");
      if (const auto text = read_whole_file(report)) gathered.sources.blame_report = parse_json_input(*text, report.string());
    }
    return gathered;
  }

  // Decisions name the real identities, so the review never runs on pseudonyms.
  void refuse_pseudonyms(const std::string& command) const {
    if (services.pseudonyms()) {
      throw CommandError(command + ": who is who is reviewed by real names; turn the pseudonyms off first");
    }
  }
};

std::int64_t project_of_decision(const Json& decision, const std::optional<std::int64_t>& last) {
  if (decision.is_object() && decision.contains("project_id")) return gitlab_id_argument(decision["project_id"], "project_id");
  if (!last) throw CommandError("decide_identity: name the project (\"project_id\") or call get_identities first");
  return *last;
}

}  // namespace

void add_people_commands(CommandRegistry& registry, PeopleCommandServices services) {
  auto commands = std::make_shared<PeopleCommands>();
  commands->services = std::move(services);
  registry.add("get_identities", 1, [commands](const Json& args, CallbackSink& callbacks) {
    commands->refuse_pseudonyms("get_identities");
    const std::int64_t project_id = gitlab_id_argument(args[0], "project_id");
    const auto gathered = commands->gather(project_id, false);
    commands->last_project = project_id;
    callbacks.callback("callbackIdentities",
                       Json::array({commands->desk.identities(commands->scope(project_id), gathered.sources)}));
  });
  registry.add("decide_identity", 1, [commands](const Json& args, CallbackSink& callbacks) {
    commands->refuse_pseudonyms("decide_identity");
    const std::int64_t project_id = project_of_decision(args[0], commands->last_project);
    const auto gathered = commands->gather(project_id, false);
    callbacks.callback("callbackIdentities",
                       Json::array({commands->desk.decide(commands->scope(project_id), gathered.sources, args[0])}));
  });
  registry.add("get_people", 1, [commands](const Json& args, CallbackSink& callbacks) {
    const std::int64_t project_id = gitlab_id_argument(args[0], "project_id");
    const auto gathered = commands->gather(project_id, true);
    Json people = commands->desk.people(commands->scope(project_id), gathered.sources);
    people["project_id"] = project_id;
    people["project_name"] = gathered.project_name;
    if (commands->services.pseudonyms()) people = commands->services.pseudonymised(project_id, gathered.project_name, people);
    callbacks.callback("callbackPeople", Json::array({std::move(people)}));
  });
  registry.add("export_identities", 1, [commands](const Json& args, CallbackSink& callbacks) {
    commands->refuse_pseudonyms("export_identities");
    const std::int64_t project_id = gitlab_id_argument(args[0], "project_id");
    const auto gathered = commands->gather(project_id, false);
    callbacks.callback("callbackIdentityExport",
                       Json::array({commands->desk.exported(commands->scope(project_id), gathered.sources)}));
  });
  registry.add("import_identities", 2, [commands](const Json& args, CallbackSink& callbacks) {
    commands->refuse_pseudonyms("import_identities");
    const std::int64_t project_id = gitlab_id_argument(args[0], "project_id");
    const std::string text = text_argument(args[1], "text");
    const auto gathered = commands->gather(project_id, false);
    callbacks.callback("callbackIdentities",
                       Json::array({commands->desk.imported(commands->scope(project_id), gathered.sources, text)}));
  });
}

}  // namespace quarvex
