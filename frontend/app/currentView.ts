// Which main page is shown, kept in the navigation store for whoever follows it.
import { useNavigationStore } from '../knowledge/navigationStore';

/** Records which page is shown for the navigation store. */
export function recordCurrentView(view: 'chat' | 'models' | 'knowledge'): void {
  useNavigationStore.getState().setCurrentView(view);
}
