// Portrait / landscape choice of one kind of A4 document, remembered on this device.
import { useState } from 'react';
import { ChoixOrientation as Choix } from '../documents/ChoixOrientation';
import { memoriserOrientation, orientationMemorisee, orientationRecommandee, type Orientation, type TypeDocument } from '../documents/orientation';

export function ChoixOrientation({ type, compact = false }: { type: TypeDocument; compact?: boolean }) {
  const [courante, setCourante] = useState<Orientation>(() => orientationMemorisee(type));
  return (
    <Choix valeur={courante} recommandee={orientationRecommandee(type)} compact={compact}
      onChange={(o) => { memoriserOrientation(type, o); setCourante(o); }} />
  );
}
