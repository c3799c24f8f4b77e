// The dashboard: wires the panels together and offers the callbacks that Quarvex calls by name.
import { callbackCancel, callbackRunning, holdWhileBusy, restoreRunning, wireProgress, wireStop } from './activity.js';
import { setupCharts } from './charts.js';
import { keepChoices } from './choices.js';
import { callbackConnectionStatus, callbackSampleServer, initConnect } from './connect.js';
import { callbackCourse, initCourse } from './course.js';
import { callbackIssueTable, initExplorer } from './explorer.js';
import { callbackPseudonyms, callbackTidyResults, initExports } from './exports.js';
import { callbackProjects, initFinder } from './finder.js';
import { callbackFlow, initFlow } from './flow.js';
import { callbackIdentities, callbackIdentityExport, callbackPeople, initPeople } from './people.js';
import { callbackGroupAnalysis, callbackProjectAnalysis, callbackVisualizationData, initResults } from './results.js';
import { callbackEventLogs, callbackState, initState } from './state.js';
import { callbackMilestones, initTimeBoxes } from './timeBoxEditor.js';
import { initViewAddress } from './viewAddress.js';
import { analysisScope, callbackRepoPath, callbackWikiPath, initWorkflows } from './workflows.js';

Object.assign(window, {
  callbackCancel,
  callbackRunning,
  callbackConnectionStatus,
  callbackProjects,
  callbackRepoPath,
  callbackWikiPath,
  callbackProjectAnalysis,
  callbackVisualizationData,
  callbackGroupAnalysis,
  callbackState,
  callbackEventLogs,
  callbackSampleServer,
  callbackIssueTable,
  callbackTidyResults,
  callbackPseudonyms,
  callbackFlow,
  callbackCourse,
  callbackIdentities,
  callbackPeople,
  callbackIdentityExport,
  callbackMilestones,
});

// Sticky parts below the top bar sit at its real height, whatever wraps inside it.
new ResizeObserver(([entry]) => {
  document.documentElement.style.setProperty('--topbar-height', `${Math.ceil(entry.target.getBoundingClientRect().height)}px`);
}).observe(document.getElementById('topbar'));

setupCharts();
wireProgress();
wireStop();
holdWhileBusy();
restoreRunning();
quarvex.onStatus((state) => {
  const status = document.getElementById('status');
  status.textContent = { connected: 'Quarvex is running', reconnecting: 'reconnecting to Quarvex…', closed: 'Quarvex has ended' }[state] || state;
  status.dataset.state = state;
});
initConnect();
initFinder();
initTimeBoxes({ analysisScope });
initWorkflows();
initResults();
initExplorer();
initExports();
initFlow();
initCourse();
initPeople();
keepChoices();
initState().then(initViewAddress).finally(() => { document.body.dataset.ready = 'true'; });
