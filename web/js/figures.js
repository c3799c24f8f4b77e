// Charts as figures for a paper: at least 1600 px wide (twice the shown size where that is more),
// always in the light scheme, with the chart's title, project, period and unit drawn on them.

export const MIN_FIGURE_WIDTH = 1600;
// The stylesheet's light scheme, whatever the page shows now.
export const LIGHT = { ink: '#1d232a', line: '#d5dbe0', panel: '#ffffff' };

// The figure's scale over the shown chart: 2, or more to reach the least width.
export function figureScale(shownWidth) {
  return Math.max(2, MIN_FIGURE_WIDTH / Math.max(1, shownWidth));
}

// What a figure says about itself: its title, then where it comes from and what it counts.
export function figureText(plan, context = {}) {
  const origin = [context.project, context.period].filter(Boolean).join(' · ');
  // figureUnit: what a chart without axes (a pie) counts.
  const unit = plan.figureUnit || plan.unit || plan.yTitle || 'count';
  return { title: plan.title, lines: [origin, `Unit: ${unit}`].filter(Boolean) };
}

// The project and period of the part of the page a chart stands in (data-figure-project and
// data-figure-period on one of its containers).
export function figureContext(node) {
  const holder = node.closest('[data-figure-project], [data-figure-period]');
  return holder ? { project: holder.dataset.figureProject || '', period: holder.dataset.figurePeriod || '' } : {};
}

// A container of the page gives its charts' figures their project and period.
export function setFigureContext(container, project, period) {
  container.dataset.figureProject = project || '';
  container.dataset.figurePeriod = period || '';
}
