// Per-module record counts shown by the menus and the dashboard (on a team device, of
// the principal's data it shows). The counting code (which also fills the module screens'
// table copies) loads with the first count, not with the lock screen.
import { useCallback, useState } from 'react';

export function useComptages() {
  const [comptages, setComptages] = useState<Record<string, number>>({});
  const recompter = useCallback(async () => {
    const { compterModules } = await import('./comptages');
    setComptages(await compterModules());
  }, []);
  return { comptages, recompter };
}
