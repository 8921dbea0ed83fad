// Per-module record counts shown by the menus and the dashboard. A team device has
// no local tables to count.
import { useCallback, useState } from 'react';
import { compterModules } from './comptages';
import { useDernier } from './useDernier';

export function useComptages(secondaire: boolean) {
  const [comptages, setComptages] = useState<Record<string, number>>({});
  const secondaireRef = useDernier(secondaire);
  const recompter = useCallback(async () => {
    if (secondaireRef.current) return;
    setComptages(await compterModules());
  }, [secondaireRef]);
  return { comptages, recompter };
}
