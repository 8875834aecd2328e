// The notification centre's mission source: the active missions, fetched at mount and again
// on every "mission-changed", and deletion by the user.
import { useCallback, useEffect, useRef, useState } from 'react';
import { listen } from '../bridge';
import { triggerService } from './TriggerService';
import type { Mission } from './types';

export interface ActiveMissions {
  missions: Mission[];
  deleteMission(id: string): Promise<void>;
}

export function useActiveMissions(): ActiveMissions {
  const [missions, setMissions] = useState<Mission[]>([]);
  const mounted = useRef(true);

  const fetchMissions = useCallback(async () => {
    try {
      const all = await triggerService.listMissions();
      const active = (Array.isArray(all) ? all : []).filter((m) => m?.status === 'Active');
      if (mounted.current) setMissions(active);
    } catch (error) {
      console.error('[NotificationCenter] Fetch missions failed:', error);
    }
  }, []);

  useEffect(() => {
    mounted.current = true;
    let stop: (() => void) | undefined;
    let gone = false;
    // Asked once the subscription stands, so no change falls between the two.
    listen('mission-changed', () => void fetchMissions())
      .then(
        (unlisten) => {
          if (gone) unlisten();
          else stop = unlisten;
        },
        (error) => console.error('[NotificationCenter] Fetch missions failed:', error),
      )
      .then(() => {
        if (!gone) void fetchMissions();
      });
    return () => {
      gone = true;
      mounted.current = false;
      stop?.();
    };
  }, [fetchMissions]);

  const deleteMission = useCallback(
    async (id: string) => {
      try {
        await triggerService.deleteMission(id);
        await fetchMissions();
      } catch (error) {
        console.error('[NotificationCenter] Delete mission failed:', error);
      }
    },
    [fetchMissions],
  );

  return { missions, deleteMission };
}
