#include "Quarvex/ConnectionServices/UiCommandsReceiver.hpp"

#include <iostream>
#include <memory>

#include "Quarvex/Analysers/ChangeAnalyser.hpp"
#include "Quarvex/Analysers/RepoAnalyser.hpp"
#include "Quarvex/Analysers/UserAnalyser.hpp"
#include "Quarvex/ConnectionServices/ApiConnectionService.hpp"
#include "Quarvex/Miners/GitQuarvex.hpp"
#include "Quarvex/Miners/WikiMiner.hpp"
#include "Quarvex/Utils/RepoCheckoutHelper.hpp"
#include "Quarvex/Utils/csvCreator.hpp"
#include "Quarvex/Utils/jsonCreator.hpp"
#include "Quarvex/Utils/repoPathHandler.hpp"

namespace quarvex {
namespace {

// The services, in start-up order; they live until the process ends.
struct Services {
  ApiConnectionService* apiService = nullptr;
  std::unique_ptr<CsvCreator> csv_writer;  // before the JSON writer: it creates the parents
  std::unique_ptr<JsonCreator> json_writer;
  std::unique_ptr<GitQuarvex> gitQuarvex;
  std::unique_ptr<RepoAnalyser> repoAnalyser;
  std::unique_ptr<ChangeAnalyser> changeAnalyser;
  std::unique_ptr<UserAnalyser> userAnalyser;
  std::unique_ptr<WikiMiner> wikiMiner;
  RepoPathHandler* path_handler = nullptr;
  RepoCheckoutHelper* repoCheckoutHelper = nullptr;
  std::unique_ptr<UICommandsReceiver> receiver;
};

Services& services() {
  static Services instance;
  return instance;
}

ApiConnectionService& api() { return ApiConnectionService::get_instance(); }

// --- connection commands ---

void setupApi(const Json& args, CallbackSink&) {
  std::string url = text_argument(args[0], "url");
  std::string analysis_type = text_argument(args[1], "analysis_type");
  api().set_gitlab_url(url);  // a missing token fails here, before the type is stored
  RepoCheckoutHelper::get_instance().set_branch_analysis_type(analysis_type);
}

void find_project_names_for_gitlab_url(const Json& args, CallbackSink& callbacks) {
  Json projects = api().get_projects(text_argument(args[0], "url"));
  callbacks.callback("callbackProjects", Json::array({projects}));
}

void find_group_names_for_gitlab_url(const Json& args, CallbackSink& callbacks) {
  Json groups = api().get_groups(text_argument(args[0], "url"));
  callbacks.callback("callbackProjects", Json::array({groups}));
}

// --- folder selection ---

void select_git_path(const Json&, CallbackSink& callbacks) {
  std::string folder = RepoPathHandler::get_instance().set_git_path();
  callbacks.callback("callbackRepoPath", Json::array({folder}));
}

void select_wiki_path(const Json&, CallbackSink& callbacks) {
  std::string folder = RepoPathHandler::get_instance().set_wiki_path();
  callbacks.callback("callbackWikiPath", Json::array({folder}));
}

}  // namespace

UICommandsReceiver::UICommandsReceiver() { std::cout << "UICommandsReceiver ready" << std::endl; }

void start_services() {
  Services& s = services();
  s.apiService = &ApiConnectionService::get_instance();
  s.csv_writer = std::make_unique<CsvCreator>();
  s.json_writer = std::make_unique<JsonCreator>();
  s.gitQuarvex = std::make_unique<GitQuarvex>();
  s.repoAnalyser = std::make_unique<RepoAnalyser>();
  s.changeAnalyser = std::make_unique<ChangeAnalyser>();
  s.userAnalyser = std::make_unique<UserAnalyser>();
  s.wikiMiner = std::make_unique<WikiMiner>();
  s.path_handler = &RepoPathHandler::get_instance();
  s.repoCheckoutHelper = &RepoCheckoutHelper::get_instance();
  s.receiver = std::make_unique<UICommandsReceiver>();
}

CommandRegistry make_command_registry() {
  CommandRegistry registry;
  registry.add("setupApi", 2, setupApi);
  registry.add("find_project_names_for_gitlab_url", 1, find_project_names_for_gitlab_url);
  registry.add("find_group_names_for_gitlab_url", 1, find_group_names_for_gitlab_url);
  registry.add("select_git_path", 0, select_git_path);
  registry.add("select_wiki_path", 0, select_wiki_path);
  return registry;
}

}  // namespace quarvex
