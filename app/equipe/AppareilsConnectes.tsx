// Devices connected to the team server, each of which the owner can cut off at once.
import { Bouton } from '../commun/ui/Bouton';
import { useCoquille } from '../coquille/contexte';
import { libelleRole } from '../comptes/roles';
import { retirerAppareil } from './actions';
import { definirMessageEquipe } from './equipe';
import type { SessionWifi } from './serveurWifi';

const heure = (ms: number) =>
  new Date(ms).toLocaleTimeString('fr-FR', { hour: '2-digit', minute: '2-digit', second: '2-digit', hour12: false });

export function AppareilsConnectes({ sessions }: { sessions: readonly SessionWifi[] }) {
  const { utilisateur } = useCoquille();
  return (
    <section className="v-carte e-carte" aria-labelledby="equipe-connectes">
      <h2 id="equipe-connectes">Collaborateurs connectés ({sessions.length})</h2>
      {sessions.length === 0 ? (
        <p className="v-doux">
          Aucun collaborateur connecté pour l'instant. Invitez un membre ci-dessous en saisissant son nom et son rôle.
        </p>
      ) : (
        <div className="e-table">
          <table>
            <thead>
              <tr>
                <th scope="col">Collaborateur</th>
                <th scope="col">Rôle</th>
                <th scope="col">Appareil</th>
                <th scope="col">Dernière activité</th>
                <th scope="col">Action</th>
              </tr>
            </thead>
            <tbody>
              {sessions.map((s) => (
                <tr key={s.token}>
                  <td>
                    {s.nom_complet} ({s.identifiant})
                  </td>
                  <td>{libelleRole(s.role)}</td>
                  <td>{s.device_label}</td>
                  <td>{heure(Number(s.derniere_activite_ms))}</td>
                  <td>
                    <Bouton onClick={async () => definirMessageEquipe(await retirerAppareil(s, utilisateur))}>
                      Retirer
                    </Bouton>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </section>
  );
}
