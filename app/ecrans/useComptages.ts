// Per-module record counts shown by the menus and the dashboard. A team device has
// no local tables to count. The counting code (which also fills the module screens'
// table copies) loads with the first count, not with the lock screen.
import { useCallback, useState } from 'react';
import { useDernier } from './useDernier';

export function useComptages(secondaire: boolean) {
  const [comptages, setComptages] = useState<Record<string, number>>({});
  const secondaireRef = useDernier(secondaire);
  const recompter = useCallback(async () => {
    if (secondaireRef.current) return;
    const { compterModules } = await import('./comptages');
    setComptages(await compterModules());
  }, [secondaireRef]);
  return { comptages, recompter };
}
